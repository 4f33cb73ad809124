/*
 * Starts the real kelvara program as a child process and judges it from outside, by exit status,
 * both output streams and the files it leaves. Each test has a temporary folder for its data, and
 * tests that need several runs pass the same data directory again, so state carries over between
 * processes the way it does for a user.
 */
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace {

class StartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The build directory comes from the environment, with the current directory as fallback.
        // A missing program fails in SetUp, and the test body is then not run.
        const char* binary = std::getenv("KELVARA_BINARY_DIR");
        program = std::filesystem::path(binary ? binary : ".") / "kelvara";
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
    }

    Testing::ProgramOutcome Run(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {})
    {
        return Testing::RunProgram(program, std::move(arguments), folder.path, environment);
    }

    std::filesystem::path program;
    Testing::TemporaryFolder folder;
};

}

TEST_F(StartTest, ARefusedOptionExitsTwoWithOneLine)
{
    auto outcome = Run({ "--frames", "5" });
    // Status 2 marks a refused command line; a start that fails later, as with an unusable data
    // directory, exits with 1.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "kelvara: --frames needs --headless\n");
    EXPECT_EQ(outcome.out, "");
}

TEST_F(StartTest, AnUnusableDataDirectoryStopsTheStartBeforeAnythingRuns)
{
    auto file = folder.path / "a-file";
    std::ofstream(file) << "not a folder";
    auto readOnly = folder.path / "read-only";
    std::filesystem::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    // Root may write into a folder whatever its mode bits say, so the read-only case would not
    // fail there and is left out.
    bool rootIgnoresModes = ::geteuid() == 0;

    // Three ways a folder cannot be made or used: its parent is a regular file, /proc lets nobody
    // create entries, or the mode 0555 forbids writing.
    for (auto directory : { file / "data", std::filesystem::path("/proc/kelvara-data"), readOnly }) {
        if (directory == readOnly && rootIgnoresModes)
            continue;
        auto outcome = Run({ "--headless", "--frames", "5", "--data-dir", directory.string() });
        EXPECT_EQ(outcome.status, 1) << directory;
        // rfind with position 0 matches only at the very start, so this is a prefix test.
        EXPECT_EQ(outcome.err.rfind("kelvara: cannot ", 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(StartTest, OnlyTheStartUpLineReachesTheTerminalAndEveryLineIsStamped)
{
    auto data = folder.path / "data";
    auto outcome = Run({ "--headless", "--frames", "3", "--data-dir", data.string() });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("[info] APPLICATION_PATH: " + data.string() + "\n"), std::string::npos) << outcome.err;
    // Exactly one newline means the start-up line is the only one on the error stream; other log
    // lines belong in kelvara.log.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    // "2026-12-23 16:25:38.123 [info] ..."
    std::ifstream log(data / "kelvara.log");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    // Counting from 0, the stamp has its first dash at 4, the space before the time at 10, the dot
    // before the milliseconds at 19 and the closing space at 23.
    EXPECT_TRUE(line.size() > 24 && line[4] == '-' && line[10] == ' ' && line[19] == '.' && line[23] == ' ') << line;
}

TEST_F(StartTest, ADisplayThatDoesNotAnswerRunsTheDemoInstead)
{
#ifndef KELVARA_HAS_SDL
    GTEST_SKIP() << "built without the window front end";
#endif
    // DISPLAY names a display on which no server is expected, and the emptied variables keep a
    // desktop session of the person running the tests from offering another way to a window.
    auto outcome = Run({ "--data-dir", (folder.path / "data").string(), "--screenshot-dir", (folder.path / "shots").string() },
        { { "DISPLAY", ":97" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "" }, { "XDG_RUNTIME_DIR", "" } });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("does not answer"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("running the headless demo"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err.find("XDG_RUNTIME_DIR"), std::string::npos) << outcome.err;
}

// The day's count must be reset before the training page builds its checklist: a start on a
// new day shows no row ticked, a second start on the same day keeps the day's ticks.
TEST_F(StartTest, TheChecklistOfANewDayStartsUnticked)
{
    auto data = (folder.path / "data").string();
    // Writes a script file into the test's folder and returns its path for --script.
    auto script = [&](const std::string& name, const std::string& steps) {
        std::ofstream(folder.path / name) << steps;
        return (folder.path / name).string();
    };
    // The tips and the welcome dialog have to be closed first because this run starts with an
    // empty data directory. The later scripts check the tick straight away.
    std::string monday = script("monday.kvs",
        "press //Tips/Tip1\npress //Tips/Tip2\npress //Tips/Tip3\npress //Tips/Tip4\npress //WelcomeDialog/Close\n"
        "press //SimpleBreath/Play\nwait 37\npress //CompleteDialog/Easy\nexpect-visible //SimpleBreath/Checklist/Rows/Row1/Tick\n");
    std::string ticked = script("ticked.kvs", "expect-visible //SimpleBreath/Checklist/Rows/Row1/Tick\n");
    std::string empty = script("empty.kvs", "expect-hidden //SimpleBreath/Checklist/Rows/Row1/Tick\n");
    auto run = [&](const std::string& now, const std::string& file) {
        auto outcome = Run({ "--headless", "--data-dir", data, "--lang", "en", "--now", now, "--script", file });
        EXPECT_EQ(outcome.status, 0) << now << "\n" << outcome.out << outcome.err;
    };
    // The order matters: the first run earns the tick, the second finds it twelve hours later on
    // the same date, the third finds it gone after the date changes.
    run("2027-03-01 09:00", monday);
    run("2027-03-01 21:00", ticked);
    run("2027-03-02 08:00", empty);
}
