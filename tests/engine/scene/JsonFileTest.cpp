/*
 * Checks JsonFile on texts and on files. Parse is run over a table of texts at and around the
 * nesting limit, each with the exact error expected; Read is tried on a real file, a folder and a
 * missing path.
 */
#include "engine/scene/JsonFile.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace Engine;

namespace {

// Nested(2, "1") gives "[[1]]".
std::string Nested(int levels, const std::string& inside)
{
    return std::string(std::size_t(levels), '[') + inside + std::string(std::size_t(levels), ']');
}

// The nesting limit counts what the parser counts: the containers open at a key or value, so an
// empty innermost container adds nothing. Brackets in texts and comments are no nesting.
TEST(JsonFileTest, NestingLimitAndValidity)
{
    const std::string limit = std::to_string(JsonFile::MAX_NESTING);
    struct Case {
        std::string text;
        std::string error;
    };
    // An empty error means the text must parse. In the fifth case the outer object and MAX_NESTING
    // arrays are open where the innermost "{}" stands, one too many. The escaped quote in the
    // seventh must not end the text, or its brackets would count. Deep texts that are also
    // malformed are expected to report invalid JSON, not nesting.
    const Case cases[] = {
        { Nested(JsonFile::MAX_NESTING, "1"), "" },
        { Nested(JsonFile::MAX_NESTING + 1, "1"), "doc: nested more than " + limit + " levels deep" },
        { Nested(JsonFile::MAX_NESTING + 1, ""), "" },
        { Nested(JsonFile::MAX_NESTING + 2, ""), "doc: nested more than " + limit + " levels deep" },
        { "{\"a\": " + Nested(JsonFile::MAX_NESTING, "{}") + "}", "doc: nested more than " + limit + " levels deep" },
        { "{\"a\": \"" + std::string(300, '[') + "\"}", "" },
        { "{\"a\": \"\\\"" + std::string(300, '[') + "\"}", "" },
        { "// " + std::string(300, '[') + "\n{\"a\": 1 /* " + std::string(300, '{') + " */}", "" },
        { Nested(1000, "1,"), "doc: not valid JSON" },
        { std::string(100000, '['), "doc: not valid JSON" },
        { "{\"a\": 1", "doc: not valid JSON" },
        { "{\"a\": \"" + std::string(300, '['), "doc: not valid JSON" },
        { "{\"a\": 1} /* open", "doc: not valid JSON" },
        { "", "doc: not valid JSON" },
    };
    for (const auto& c : cases) {
        // Long texts are cut to 80 characters in failure messages, since one case has 100000.
        auto parsed = JsonFile::Parse(c.text, "doc");
        if (c.error.empty())
            EXPECT_TRUE(parsed) << c.text.substr(0, 80) << ": " << parsed.GetError().message;
        else
            EXPECT_EQ(parsed ? std::string("parsed") : parsed.GetError().message, c.error) << c.text.substr(0, 80);
    }
}

TEST(JsonFileTest, ReadsOnlyRegularFiles)
{
    Testing::TemporaryFolder folder;
    // The temporary stream closes at the end of this statement, so the text is on disk before Read
    // opens it. The comment inside it has to be accepted.
    std::ofstream(folder.path / "level.json") << "{\"type\": \"TrainingData\", // the kind\n \"level\": 3}";
    auto read = JsonFile::Read(folder.path / "level.json");
    ASSERT_TRUE(read) << read.GetError().message;
    EXPECT_EQ((*read)["level"], 3);

    std::filesystem::create_directory(folder.path / "folder.json");
    // The folder exists but is no regular file, and gets the same message as a missing path.
    for (const char* name : { "folder.json", "missing.json" }) {
        auto refused = JsonFile::Read(folder.path / name);
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.GetError().message, "cannot open " + (folder.path / name).string());
    }
}

}
