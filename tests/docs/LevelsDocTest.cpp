// docs/levels.md is what kelvara-levels writes from the level files, and the tool refuses what
// would make the table lie: a level the loader leaves out, a placeholder it cannot fill.
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Reads in binary mode so that line endings arrive unchanged. A file that cannot be opened gives
// an empty string, not an error.
std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates missing parent folders and replaces what the file held. The stream is a temporary that
// closes at the end of the statement, so the text is on disk before a test starts the tool.
void WriteText(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Runs the built kelvara-levels program as a separate process and judges it by exit status,
// messages and written document. GoogleTest makes a new fixture object for each test, so each has
// its own temporary folder and tests cannot see one another's files.
class LevelsDocTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("KELVARA_BINARY_DIR");
        const char* source = std::getenv("KELVARA_SOURCE_DIR");
        // A fatal failure here leaves SetUp before the null pointer would be turned into a path,
        // and GoogleTest then skips the test body. The binary directory, in contrast, falls back
        // to the current one.
        ASSERT_NE(source, nullptr) << "KELVARA_SOURCE_DIR names the source tree";
        sourceDir = source;
        program = std::filesystem::path(binary ? binary : ".") / "tools" / "kelvara-levels";
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " is built with the tools (target kelvara-levels)";
    }

    Testing::ProgramOutcome Run(std::vector<std::string> arguments)
    {
        return Testing::RunProgram(program, std::move(arguments), folder.path);
    }

    // A content folder of two small levels (the second without control pause data) and one study
    // article, with a template that holds only the table.
    void WriteSmallLadder()
    {
        auto trainings = folder.path / "content" / "Trainings";
        WriteText(trainings / "Settings" / "ControlPause01.json", R"({"type": "ControlPause", "time": 20, "state": "Avarage"})");
        WriteText(trainings / "Settings" / "WalkBreath02.json", R"({"type": "WalkBreathData", "breath": 4, "exhale": 5, "holdIn": 1, "holdOut": 1})");
        // The title holds a pipe on purpose, since that character would end a Markdown table cell
        // unless it is escaped.
        WriteText(folder.path / "content" / "study" / "Study01.json", R"({"type": "StudyData", "title": "Nose | mouth"})");
        // Settings and articles are named by their path below content, without the .json ending.
        // This level has a control pause and an article but no walk data, and the next one the
        // reverse, so the table shows these columns both filled and as dashes.
        WriteText(trainings / "Level01.json", R"({"type": "TrainingData", "breath": 4, "exhale": 4, "holdIn": 2, "holdOut": 2,
            "repetition": 3, "controlPause": "Trainings/Settings/ControlPause01", "studyData": "study/Study01", "level": 1,
            "experienceNeed": 40, "rewards": [{"value": 2, "state": "Easy"}, {"value": 4, "state": "Normal"}, {"value": 6, "state": "Hard"}]})");
        WriteText(trainings / "Level02.json", R"({"type": "TrainingData", "breath": 4.5, "exhale": 5, "holdIn": 2.5, "holdOut": 2,
            "repetition": 10, "walkBreathData": "Trainings/Settings/WalkBreath02", "level": 2, "previous": "Trainings/Level01",
            "experienceNeed": 50, "rewards": [{"value": 3, "state": "Easy"}, {"value": 0, "state": "Normal"}, {"value": 9, "state": "Hard"}]})");
        WriteText(folder.path / "levels.md.in", "{{LEVEL_COUNT}} levels, {{GRANT_LIST}} = {{GRANTS}}\n{{TABLE}}");
    }

    std::filesystem::path sourceDir;
    std::filesystem::path program;
    Testing::TemporaryFolder folder { "kelvara-levels" };
};

TEST_F(LevelsDocTest, TheLevelsDocumentMatchesTheLevelFiles)
{
    // Compares the real document with the real level files, so a change to a level fails here
    // until the document is generated again.
    auto run = Run({ "--content", (sourceDir / "content").string(), "--template", (sourceDir / "docs" / "levels.md.in").string(),
        "--check", (sourceDir / "docs" / "levels.md").string() });
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(LevelsDocTest, TheTableShowsWhatTheLevelFilesHold)
{
    WriteSmallLadder();
    auto output = folder.path / "levels.md";
    auto run = Run({ "--content", (folder.path / "content").string(), "--template", (folder.path / "levels.md.in").string(),
        "--output", output.string() });
    ASSERT_EQ(run.status, 0) << run.err;
    std::string text = ReadText(output);
    // Level 1 counts the 30 granted points: (40 - 30) / 4 rounds up to 3 trainings.
    EXPECT_NE(text.find("2 levels, 3 + 6 + 9 + 12 = 30\n"), std::string::npos) << text;
    // Times run breath, hold in, exhale, hold out, which is not the order of the JSON members.
    // Three rounds of 4 + 2 + 4 + 2 seconds make 36 s, shown as 0.6 minutes, and 0.4 matches the
    // same rounds without the holds, 3 * 8 = 24 s. In the second level 10 * 14 = 140 s gives 2.3
    // and 10 * 9.5 = 95 s gives 1.6.
    EXPECT_NE(text.find("| 1 | 4 / 2 / 4 / 2 | 3 | 0.6 | 0.4 | 40 | 2 / 4 / 6 | 3* | 20 s, grade 2 | — | — | — | Nose \\| mouth |\n"),
        std::string::npos)
        << text;
    // Fractional seconds keep their decimal; a Normal reward of 0 never reaches the level.
    EXPECT_NE(text.find("| 2 | 4.5 / 2.5 / 5 / 2 | 10 | 2.3 | 1.6 | 50 | 3 / 0 / 9 | never | — | 4 / 1 / 5 / 1 | — | — | — |\n"),
        std::string::npos)
        << text;

    // Checking the file just written, with the same inputs, must succeed, which ties the --check
    // comparison to what --output produces.
    auto check = Run({ "--content", (folder.path / "content").string(), "--template", (folder.path / "levels.md.in").string(),
        "--check", output.string() });
    EXPECT_EQ(check.status, 0) << check.err;
}

TEST_F(LevelsDocTest, RunsThatWouldMisleadAreRefused)
{
    struct Case {
        const char* name;
        // Called after a good document has been generated, to damage the content folder or the
        // template before the check.
        std::function<void(const std::filesystem::path& content, const std::filesystem::path& templateFile)> spoil;
        std::string expected;
    };
    // The first case spoils nothing because the loop edits the document in every case. The other
    // two must therefore still report their own fault although the document is stale as well.
    const Case cases[] = {
        { "a stale document",
            [](auto&, auto&) {},
            " does not match the level files in " },
        { "a level whose settings are missing",
            [](auto& content, auto&) { std::filesystem::remove(content / "Trainings" / "Settings" / "WalkBreath02.json"); },
            "Trainings/Level02" },
        { "an unknown placeholder",
            [](auto&, auto& templateFile) { WriteText(templateFile, "{{TABLE}} {{NOPE}}"); },
            "unknown placeholder {{NOPE}}" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the whole ladder again on each pass puts back the settings file or template that
        // the previous case removed or replaced.
        WriteSmallLadder();
        auto content = folder.path / "content";
        auto templateFile = folder.path / "levels.md.in";
        auto document = folder.path / "levels.md";
        // This run has to succeed, or the refusal below could come from a broken ladder and not
        // from the case under test.
        ASSERT_EQ(Run({ "--content", content.string(), "--template", templateFile.string(), "--output", document.string() }).status, 0);
        WriteText(document, ReadText(document) + "edited by hand\n");
        c.spoil(content, templateFile);
        auto run = Run({ "--content", content.string(), "--template", templateFile.string(), "--check", document.string() });
        EXPECT_EQ(run.status, 1);
        // Looks for a fragment, as the full message may contain the path of the temporary folder.
        EXPECT_NE(run.err.find(c.expected), std::string::npos) << run.err;
    }
}

TEST_F(LevelsDocTest, AFailedCheckNamesTheCommandThatRegeneratesTheDocument)
{
    WriteSmallLadder();
    auto document = folder.path / "levels.md";
    WriteText(document, "old\n");
    auto content = folder.path / "content";
    auto run = Run({ "--content", content.string(), "--template", (folder.path / "levels.md.in").string(), "--check", document.string() });
    EXPECT_EQ(run.status, 1);
    // Compares the whole of the error output, closing newline included, so the message is a single
    // line. It names the Trainings folder, although the option was given the content folder above
    // it.
    EXPECT_EQ(run.err, "kelvara-levels: " + document.string() + " does not match the level files in " + (content / "Trainings").string() + "; regenerate it with `make levels-doc`\n");
}

TEST_F(LevelsDocTest, WrongUseAndUnreadableFilesAreOneLineWithExitTwo)
{
    // With a valid ladder in place, the cases that pass all three options can fail just for the
    // one path that is wrong.
    WriteSmallLadder();
    auto content = (folder.path / "content").string();
    auto templateFile = (folder.path / "levels.md.in").string();
    auto missing = (folder.path / "missing.md").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    };
    // The second case also names a missing document, yet the unknown option is what gets reported.
    // In the last case the --check file exists and the template does not, so the message has to
    // name the template. The endings such as "Is a directory" are the system's own error texts.
    const Case cases[] = {
        { { "--bogus" }, "unknown option '--bogus'; try --help" },
        { { "--bogus", "value", "--check", missing }, "unknown option '--bogus'; try --help" },
        { { "stray" }, "unexpected argument 'stray'; try --help" },
        { { "--check" }, "'--check' needs a value; try --help" },
        { {}, "give one of --output and --check; try --help" },
        { { "--content", content, "--template", templateFile, "--check", missing }, "cannot read " + missing + ": No such file or directory" },
        { { "--content", content, "--template", templateFile, "--check", content }, "cannot read " + content + ": Is a directory" },
        { { "--content", content, "--template", missing, "--check", templateFile }, "cannot read " + missing + ": No such file or directory" },
    };
    for (const Case& c : cases) {
        auto run = Run(c.arguments);
        // Status 2 keeps wrong use and unreadable files apart from status 1, which the tests above
        // expect when the document, levels or template are refused.
        EXPECT_EQ(run.status, 2) << c.err;
        EXPECT_EQ(run.err, "kelvara-levels: " + c.err + "\n");
        EXPECT_EQ(run.out, "");
    }
}

}
