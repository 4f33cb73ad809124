// The step list of docs/automation.md is the script runner's step table: the test fails when a
// step is added, renamed or described anew in one and not the other.
#include "tools/steps/StepsDoc.h"

#include "engine/automation/ScriptRunner.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using Steps::StepsDoc;

namespace {

// Binary mode keeps the line ends as they are on disk, since the tests compare whole documents. A
// file that cannot be opened gives an empty string rather than an error, so a caller that needs
// the file has to check for that.
std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Without the variable the current directory is taken, so a run started from the top of the source
// tree needs no setup.
std::filesystem::path SourceDir()
{
    const char* source = std::getenv("KELVARA_SOURCE_DIR");
    return source ? source : ".";
}

// A document whose list is out of date, between two paragraphs that must stay as they are.
std::string StaleDocument()
{
    // The old list lacks the `| --- | --- |` row and holds one outdated step, so a Fill that kept
    // anything between the markers would fail the exact comparison below.
    return "# Steps\n\nbefore\n" + std::string(StepsDoc::BEGIN) + "\n\n| step | what it does |\n| `press PATH` | old |\n\n"
        + std::string(StepsDoc::END) + "\n\nafter\n";
}

}

TEST(StepsDocTest, TheAutomationDocumentListsTheStepTable)
{
    auto file = SourceDir() / "docs" / "automation.md";
    std::string text = ReadText(file);
    // Stops on a missing or empty file and prints its path; going on would blame the step list
    // instead.
    ASSERT_FALSE(text.empty()) << file;
    auto filled = StepsDoc::Fill(text);
    ASSERT_TRUE(filled) << filled.GetError().message;
    // Filling a current document changes nothing, so equal texts mean a current list. Comparing
    // inside EXPECT_TRUE keeps both whole documents out of the failure output.
    EXPECT_TRUE(*filled == text) << file.string() << " does not list the steps of ScriptRunner::Steps(); regenerate it with `make steps-doc`";
}

TEST(StepsDocTest, EveryStepIsOneRowOfItsUsageAndWhatItDoes)
{
    std::string table = StepsDoc::Table();
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "| step | what it does |");
    std::getline(lines, line);
    EXPECT_EQ(line, "| --- | --- |");
    // Takes one line per step in the order of Steps(), so a missing or misplaced row shows at the
    // first step where the two part.
    for (const auto& step : Engine::ScriptRunner::Steps()) {
        ASSERT_TRUE(std::getline(lines, line)) << step.name;
        EXPECT_EQ(line, "| `" + std::string(step.usage) + "` | " + std::string(step.summary) + " |");
    }
    EXPECT_FALSE(std::getline(lines, line)) << "a row without a step: " << line;
}

TEST(StepsDocTest, FillReplacesOnlyTheList)
{
    auto filled = StepsDoc::Fill(StaleDocument());
    ASSERT_TRUE(filled) << filled.GetError().message;
    // The text outside the markers must come back byte for byte; inside them only the fresh table
    // and its surrounding line breaks may stand.
    EXPECT_EQ(*filled, "# Steps\n\nbefore\n" + std::string(StepsDoc::BEGIN) + "\n\n" + StepsDoc::Table() + "\n" + std::string(StepsDoc::END) + "\n\nafter\n");
    auto again = StepsDoc::Fill(*filled);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *filled) << "a current document is left as it is";
}

TEST(StepsDocTest, ADocumentWithoutOneListIsRefused)
{
    std::string begin(StepsDoc::BEGIN), end(StepsDoc::END);
    struct Case {
        const char* name;
        std::string document;
    };
    // Each document breaks one condition: one begin marker, one end marker below it, and each on a
    // line of its own.
    const Case cases[] = {
        { "no markers", "| step | what it does |\n" },
        { "no end", begin + "\n| a |\n" },
        { "no begin", "| a |\n" + end + "\n" },
        { "the end above the begin", end + "\n| a |\n" + begin + "\n" },
        { "two lists", begin + "\n" + end + "\n" + begin + "\n" + end + "\n" },
        { "a marker inside a line", "see " + begin + "\n| a |\n" + end + "\n" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto filled = StepsDoc::Fill(c.document);
        ASSERT_FALSE(filled);
        EXPECT_NE(filled.GetError().message.find("the document has no step list"), std::string::npos) << filled.GetError().message;
    }
}

TEST(StepsDocTest, TheToolRewritesTheListAndSaysWhatIsWrongInOneLine)
{
    const char* binary = std::getenv("KELVARA_BINARY_DIR");
    auto program = std::filesystem::path(binary ? binary : ".") / "tools" / "kelvara-steps";
    // Names the target to build, because running a program that is not there would only give a
    // confusing status.
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is built with the tools (target kelvara-steps)";
    Testing::TemporaryFolder folder { "kelvara-steps" };
    auto document = folder.path / "automation.md";
    std::ofstream(document, std::ios::binary) << StaleDocument();

    auto run = Testing::RunProgram(program, { document.string() }, folder.path);
    EXPECT_EQ(run.status, 0) << run.err;
    // The expected text comes from Fill in this process, so the tool has to write exactly what the
    // library returns.
    EXPECT_EQ(ReadText(document), *StepsDoc::Fill(StaleDocument()));

    auto missing = folder.path / "missing.md";
    auto plain = folder.path / "plain.md";
    std::ofstream(plain, std::ios::binary) << "no list\n";
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    const Case cases[] = {
        { {}, "usage: kelvara-steps FILE (rewrites the step list of FILE, docs/automation.md)" },
        { { plain.string(), plain.string() }, "usage: kelvara-steps FILE (rewrites the step list of FILE, docs/automation.md)" },
        { { missing.string() }, "kelvara-steps: cannot read " + missing.string() + ": No such file or directory" },
        { { plain.string() }, "kelvara-steps: " + plain.string() + ": the document has no step list" },
    };
    for (const Case& c : cases) {
        auto failed = Testing::RunProgram(program, c.arguments, folder.path);
        // Wrong usage, an unreadable file and a refused document all end with status 2.
        EXPECT_EQ(failed.status, 2) << c.err;
        // Only the beginning is compared, which lets the message go on with further detail.
        EXPECT_EQ(failed.err.substr(0, c.err.size()), c.err);
        // The first line break must also be the last character, so the message is one finished
        // line. The comparison above has already ruled out empty output.
        EXPECT_EQ(failed.err.find('\n'), failed.err.size() - 1) << failed.err;
    }
    EXPECT_EQ(ReadText(plain), "no list\n") << "a refused document is left as it is";
}
