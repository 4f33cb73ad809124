/*
 * Runs the built program as a child process and checks what a user or a shell sees: exit status,
 * standard output, standard error and the files left behind. StartTest finds the binary and gives
 * each test a fresh folder. Run() returns the outcome of a finished program, while
 * BackgroundProgram lets a test signal one that still runs. In these tests a wrong option, script,
 * settings or content file ends with status 2, and an unusable or held data directory with status
 * 1.
 */
#include "engine/services/DataDirectoryLock.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <thread>

#include <sys/stat.h>

namespace {

// gtest makes a new fixture object for each test, so the folder is new each time and no test sees
// another's records.
class StartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without the variable the binary is looked for in the current directory. A fatal failure
        // in SetUp() keeps the test body from running, so a missing binary gives one clear
        // failure.
        const char* binary = std::getenv("KELVARA_BINARY_DIR");
        program = std::filesystem::path(binary ? binary : ".") / "kelvara";
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
    }

    Testing::ProgramOutcome Run(std::vector<std::string> arguments, std::map<std::string, std::string> environment = {})
    {
        return Testing::RunProgram(program, std::move(arguments), folder.path, environment);
    }

    std::filesystem::path Script(const std::string& name, const std::string& steps)
    {
        // A script of the same name is replaced. The unnamed stream closes at the end of the
        // statement, so the file is complete when its path is returned.
        std::ofstream(folder.path / name) << steps;
        return folder.path / name;
    }

    // What `kelvara-records dump` prints of a data directory.
    std::string Dump(const std::filesystem::path& data)
    {
        auto tool = program.parent_path() / "tools" / "kelvara-records";
        Testing::TemporaryFolder output;
        auto outcome = Testing::RunProgram(tool, { "dump", "--data-dir", data.string() }, output.path);
        // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return outcome.out;
    }

    static std::filesystem::path SourceDir()
    {
        const char* dir = std::getenv("KELVARA_SOURCE_DIR");
        return dir ? dir : ".";
    }

    // The steps that take a first start's tips and welcome dialog away and play and rate one
    // level-1 training (3 experience points over the 30 of the first-start grants).
    static constexpr const char* TRAINING =
        "press //Tips/Tip1\npress //Tips/Tip2\npress //Tips/Tip3\npress //Tips/Tip4\npress //WelcomeDialog/Close\n"
        "press //SimpleBreath/Play\nwait 37\npress //CompleteDialog/Normal\n";

    std::filesystem::path program;
    Testing::TemporaryFolder folder;
};

// Every file under `folder` with its content, to check that a run wrote nothing there.
std::map<std::string, std::string> Contents(const std::filesystem::path& folder)
{
    // The keys are paths relative to the folder. Subfolders are entered too, with an empty text,
    // so a new empty folder also makes two results differ.
    std::map<std::string, std::string> contents;
    for (auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        if (entry.is_regular_file())
            text << in.rdbuf();
        contents[std::filesystem::relative(entry.path(), folder).string()] = text.str();
    }
    return contents;
}

// A program started in the background, its output going to files, so that a test can act while
// it runs.
class BackgroundProgram {
public:
    // Starts the child with its two output streams opened on files that are emptied first.
    // Afterwards pid is the child's, or 0 when the start failed.
    BackgroundProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments, const std::filesystem::path& folder)
        : outFile(folder / "background.stdout")
        , errFile(folder / "background.stderr")
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string path = program.string();
        // argv needs writable char pointers, hence the copies. They must stay alive and unchanged
        // until posix_spawn returns, as argv only points into them.
        std::vector<std::string> texts = arguments;
        std::vector<char*> argv { path.data() };
        for (auto& text : texts)
            argv.push_back(text.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number, not -1, and pid cannot be relied on after a
        // failure; 0 marks that there is no child.
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    // A failed ASSERT can leave the test while the child still runs. It is killed and then waited
    // for, so that no zombie stays. After Wait() pid is 0 and nothing is done.
    ~BackgroundProgram()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

    // Waits until the program's standard output holds `text`; false when it ended first.
    bool WaitForOutput(const std::string& text)
    {
        // Polls the output file every 20 ms. There is no time limit here: the loop ends with the
        // text or with the child.
        for (;;) {
            if (Out().find(text) != std::string::npos)
                return true;
            // With WNOHANG waitpid returns 0 while the child runs and its pid once it ended. That
            // call also reaps the child, so the status is kept for Wait().
            if (pid <= 0 || ::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                // Looks once more, since the child may have written the text between the check
                // above and its end.
                return Out().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Needs a started child that is still there: kill() takes a pid of 0 as the caller's own
    // process group.
    void Signal(int signal) { ::kill(pid, signal); }

    // The exit status once the program ended (-1 when a signal ended it).
    int Wait()
    {
        // A child can be reaped only once, so waitpid is skipped when WaitForOutput() already
        // collected the status.
        if (!ended && pid > 0)
            ::waitpid(pid, &status, 0);
        // Tells the destructor that no child is left.
        pid = 0;
        ended = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Out() const { return Slurp(outFile); }
    std::string Err() const { return Slurp(errFile); }

private:
    // Opens the file anew at each call, so a running child's output is seen as far as it has been
    // written.
    static std::string Slurp(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path outFile, errFile;
    pid_t pid = 0;
    // The raw value from waitpid; Wait() takes the exit code out of it.
    int status = 0;
    // Set when there is no longer a child to wait for.
    bool ended = false;
};

}

TEST_F(StartTest, ARefusedOptionExitsTwoWithOneLine)
{
    auto outcome = Run({ "--frames", "5" });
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
    // Root may write whatever the mode says, so the read-only folder would prove nothing and is
    // left out then.
    bool rootIgnoresModes = ::geteuid() == 0;

    // Three ways to be unusable: a path below a plain file, a folder in /proc, where even root can
    // make none, and a folder without write permission.
    for (auto directory : { file / "data", std::filesystem::path("/proc/kelvara-data"), readOnly }) {
        if (directory == readOnly && rootIgnoresModes)
            continue;
        auto outcome = Run({ "--headless", "--frames", "5", "--data-dir", directory.string() });
        EXPECT_EQ(outcome.status, 1) << directory;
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
    // Together with the check above, one newline leaves room for the start-up line alone.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    // "2026-12-23 16:25:38.123 [info] ..."
    std::ifstream log(data / "kelvara.log");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    // In the sample, index 4 is the first dash, 10 the blank before the time, 19 the dot before
    // the milliseconds and 23 the blank after them. A size over 24 makes these indexes valid and
    // asks for some text after the stamp.
    EXPECT_TRUE(line.size() > 24 && line[4] == '-' && line[10] == ' ' && line[19] == '.' && line[23] == ' ') << line;
}

TEST_F(StartTest, ADisplayThatDoesNotAnswerRunsTheDemoInstead)
{
#ifndef KELVARA_HAS_SDL
    GTEST_SKIP() << "built without the window front end";
#endif
    // No server is expected to answer on display :97. The empty values keep the program from
    // finding another display through the developer's session.
    auto outcome = Run({ "--data-dir", (folder.path / "data").string(), "--screenshot-dir", (folder.path / "shots").string() },
        { { "DISPLAY", ":97" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "" }, { "XDG_RUNTIME_DIR", "" } });
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("does not answer"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("running the headless demo"), std::string::npos) << outcome.out;
    // The emptied variable must not bring a complaint of its own to the terminal.
    EXPECT_EQ(outcome.err.find("XDG_RUNTIME_DIR"), std::string::npos) << outcome.err;
}

// The day's count must be reset before the training page builds its checklist: a start on a
// new day shows no row ticked, a second start on the same day keeps the day's ticks.
TEST_F(StartTest, TheChecklistOfANewDayStartsUnticked)
{
    // All three runs use this directory, so each one sees the records of those before it.
    auto data = (folder.path / "data").string();
    auto script = [&](const std::string& name, const std::string& steps) {
        std::ofstream(folder.path / name) << steps;
        return (folder.path / name).string();
    };
    std::string monday = script("monday.kvs",
        "press //Tips/Tip1\npress //Tips/Tip2\npress //Tips/Tip3\npress //Tips/Tip4\npress //WelcomeDialog/Close\n"
        "press //SimpleBreath/Play\nwait 37\npress //CompleteDialog/Easy\nexpect-visible //SimpleBreath/Checklist/Rows/Row1/Tick\n");
    std::string ticked = script("ticked.kvs", "expect-visible //SimpleBreath/Checklist/Rows/Row1/Tick\n");
    std::string empty = script("empty.kvs", "expect-hidden //SimpleBreath/Checklist/Rows/Row1/Tick\n");
    // The expect steps inside the scripts look at the tick; here only the exit status is checked.
    auto run = [&](const std::string& now, const std::string& file) {
        auto outcome = Run({ "--headless", "--data-dir", data, "--lang", "en", "--now", now, "--script", file });
        EXPECT_EQ(outcome.status, 0) << now << "\n"
                                     << outcome.out << outcome.err;
    };
    // The order matters, as the first run earns the tick. The second is 12 hours later on the same
    // date, the third 11 hours after that on the next date, so the date must decide and not the
    // hours passed.
    run("2027-03-01 09:00", monday);
    run("2027-03-01 21:00", ticked);
    run("2027-03-02 08:00", empty);
}

// Whatever the copy would run (a headless run, a script, the demo played for want of a display),
// a second copy on a data directory another copy holds says so and touches nothing there.
TEST_F(StartTest, ASecondCopyOnAHeldDataDirectoryExitsOneWithOneLineAndWritesNothing)
{
    auto data = folder.path / "data";
    std::filesystem::create_directories(data);
    // The test process itself plays the first copy. The lock has to be held to the end of the
    // test, or the directory would be free for the program.
    auto held = Engine::DataDirectoryLock::Acquire(data);
    ASSERT_TRUE(held) << held.GetError().message;
    // Taken after locking, so whatever the lock itself leaves in the directory is part of both
    // sides of the comparison.
    auto before = Contents(data);
    auto script = Script("tips.kvs", "press //Tips/Tip1\n");
    struct Case {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> environment;
    };
    std::vector<Case> cases = {
        { { "--headless", "--frames", "5" }, {} },
        { { "--headless" }, {} },
        { { "--script", script.string() }, {} },
    };
#ifdef KELVARA_HAS_SDL
    cases.push_back({ {}, { { "DISPLAY", ":97" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "" }, { "XDG_RUNTIME_DIR", "" } } });
#endif
    for (auto& test : cases) {
        auto arguments = test.arguments;
        arguments.insert(arguments.end(), { "--data-dir", data.string() });
        auto outcome = Run(arguments, test.environment);
        // front() exists even for the case without arguments, since --data-dir was added above.
        EXPECT_EQ(outcome.status, 1) << arguments.front();
        EXPECT_EQ(outcome.err, "kelvara: Kelvara is already running with the data directory " + data.string() + "\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(Contents(data), before);
    }
}

// The demo plays in a temporary data directory of its own: the user's tips, grants and training
// time stay for the first real start. Its screenshots go to the user's cache.
TEST_F(StartTest, TheDemoLeavesTheUsersDataDirectoryAloneAndPutsItsScreenshotsInTheCache)
{
#ifndef KELVARA_HAS_SDL
    GTEST_SKIP() << "built without the window front end";
#endif
    // Two rounds: with XDG_CACHE_HOME set the screenshots go below it, with it empty they go below
    // .cache in the home folder.
    for (bool xdgCache : { true, false }) {
        Testing::TemporaryFolder user;
        auto home = user.path / "home", temporary = user.path / "tmp";
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(temporary);
        auto cache = xdgCache ? user.path / "cache" : home / ".cache";
        // The home, cache and temporary folders all lie in this round's own folder, so the checks
        // below can see where the run wrote.
        auto outcome = Run({}, { { "DISPLAY", ":97" }, { "WAYLAND_DISPLAY", "" }, { "SDL_VIDEODRIVER", "" }, { "XDG_RUNTIME_DIR", "" }, { "HOME", home.string() }, { "XDG_DATA_HOME", "" }, { "XDG_CACHE_HOME", xdgCache ? cache.string() : "" }, { "TMPDIR", temporary.string() } });
        ASSERT_EQ(outcome.status, 0) << outcome.out << outcome.err;
        auto shots = cache / "kelvara" / "demo";
        EXPECT_NE(outcome.out.find("the demo's screenshots go to " + shots.string()), std::string::npos) << outcome.out;
        EXPECT_TRUE(std::filesystem::exists(shots / "demo-1-start.png")) << shots;
        EXPECT_TRUE(std::filesystem::exists(shots / "demo-3-complete.png")) << shots;
        // With XDG_DATA_HOME empty the user's data would go below .local in the home folder.
        EXPECT_FALSE(std::filesystem::exists(home / ".local")) << "the demo made the user's data directory";
        EXPECT_TRUE(std::filesystem::is_empty(temporary)) << "the demo's data directory was left behind";
    }
}

// A level, article, text or settings file that does not load is a broken installation: the start
// ends before any record is read or written, with one line naming the file and the field.
TEST_F(StartTest, ABrokenContentFileStopsTheStartWithOneLineNamingTheFileAndField)
{
    // The damage function gives one field a wrong type; the named strings are the pieces the error
    // line must contain.
    struct Case {
        std::string file;
        std::function<void(nlohmann::json&)> damage;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        { "Trainings/Level03.json", [](nlohmann::json& level) { level["repetition"] = "three"; }, { "Level03.json", "'repetition'" } },
        { "Trainings/Level01.json", [](nlohmann::json& level) { level["rewards"][1]["value"] = "many"; }, { "Level01.json", "'value'" } },
        { "Trainings/Settings/ControlPause02.json", [](nlohmann::json& pause) { pause["time"] = "long"; }, { "ControlPause02.json", "'time'" } },
        { "study/Study05.json", [](nlohmann::json& article) { article["isOpen"] = "yes"; }, { "Study05.json", "'isOpen'" } },
        { "texts/TabTraining.json", [](nlohmann::json& text) { text["values"] = 3; }, { "TabTraining.json", "'values'" } },
        { "settings.json", [](nlohmann::json& settings) { settings["storeUrl"] = 5; }, { "settings.json", "\"storeUrl\"" } },
    };
    for (const auto& test : cases) {
        Testing::TemporaryFolder copy;
        auto content = copy.path / "content";
        // Each case damages a full copy of its own, so the source's content stays as it is and a
        // single file differs from it.
        std::filesystem::copy(SourceDir() / "content", content, std::filesystem::copy_options::recursive);
        nlohmann::json document;
        std::ifstream(content / test.file) >> document;
        test.damage(document);
        std::ofstream(content / test.file, std::ios::trunc) << document.dump(2);

        auto data = copy.path / "data";
        auto outcome = Run({ "--headless", "--frames", "3", "--content", content.string(), "--data-dir", data.string() });
        EXPECT_EQ(outcome.status, 2) << test.file << "\n"
                                     << outcome.err;
        EXPECT_EQ(outcome.err.rfind("kelvara: ", 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        for (const auto& name : test.named)
            EXPECT_NE(outcome.err.find(name), std::string::npos) << name << " in " << outcome.err;
        // The folder may exist as long as it is empty: what must be missing is a record.
        EXPECT_TRUE(!std::filesystem::exists(data / "Save" / "Trainings") || std::filesystem::is_empty(data / "Save" / "Trainings"))
            << test.file << ": level records were written";
    }
}

TEST_F(StartTest, AWrongPathToAScriptOrSettingsEndsTheStartWithOneLineAndExitTwo)
{
    // One path serves all the cases, since no run may create it.
    auto data = folder.path / "data";
    auto aFolder = folder.path / "a-folder";
    std::filesystem::create_directory(aFolder);
    Testing::TemporaryFolder copy;
    auto content = copy.path / "content";
    std::filesystem::copy(SourceDir() / "content", content, std::filesystem::copy_options::recursive);
    // The file has to go first, as a folder cannot be made where a file of that name stands.
    std::filesystem::remove(content / "settings.json");
    std::filesystem::create_directory(content / "settings.json");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // A folder is described in the program's own words, an absent file by the system's error text.
    const Case cases[] = {
        { { "--script", aFolder.string() }, "kelvara: cannot read the script " + aFolder.string() + ": a folder, not a file\n" },
        { { "--script", (folder.path / "absent.kvs").string() },
            "kelvara: cannot read the script " + (folder.path / "absent.kvs").string() + ": No such file or directory\n" },
        { { "--headless", "--frames", "3", "--config", aFolder.string() }, "kelvara: cannot read the settings file " + aFolder.string() + ": a folder, not a file\n" },
        { { "--headless", "--frames", "3", "--content", content.string() },
            "kelvara: cannot read the settings file " + (content / "settings.json").string() + ": a folder, not a file\n" },
    };
    for (const auto& test : cases) {
        auto arguments = test.arguments;
        arguments.insert(arguments.end(), { "--data-dir", data.string() });
        auto outcome = Run(arguments);
        EXPECT_EQ(outcome.status, 2) << test.message;
        EXPECT_EQ(outcome.err, test.message);
        EXPECT_EQ(outcome.out, "");
        // The script and settings paths must be refused before the data directory is made, so a
        // mistyped start leaves no folder behind.
        EXPECT_FALSE(std::filesystem::exists(data)) << test.message;
    }
}

// Records written into a "Save" that is a file would all be lost: such a directory is refused as
// an unusable one is.
TEST_F(StartTest, ADataDirectoryWhoseRecordFoldersAreNoFoldersIsRefused)
{
    for (const char* name : { "Save", "Save/Trainings", "Save/User", "Save/Diagram" }) {
        Testing::TemporaryFolder data;
        // For Save the parent is the data directory, which already exists. For the others this
        // makes Save a real folder, so that only the last part of the path is wrong.
        std::filesystem::create_directories((data.path / name).parent_path());
        std::ofstream(data.path / name) << "not a folder";
        auto outcome = Run({ "--headless", "--frames", "3", "--data-dir", data.path.string() });
        // Status 1, as for an unusable directory, while a wrong path to a script or settings file
        // gives 2.
        EXPECT_EQ(outcome.status, 1) << name;
        EXPECT_EQ(outcome.err,
            "kelvara: cannot use the data directory " + data.path.string() + ": " + (data.path / name).string() + " is not a folder\n");
        // The refusal has to come before the log file is created.
        EXPECT_FALSE(std::filesystem::exists(data.path / "kelvara.log")) << name;
    }
}

// An embedded players table that cannot start is logged as an error while the application starts:
// that reaches the terminal too, not only kelvara.log.
TEST_F(StartTest, AnErrorLoggedDuringTheStartReachesTheTerminal)
{
    auto data = folder.path / "data";
    std::filesystem::create_directories(data);
    // A plain file stands where the table needs its folder, which keeps it from starting.
    std::ofstream(data / "players") << "not a folder";
    auto outcome = Run({ "--headless", "--frames", "3", "--data-dir", data.string() });
    // The failed table does not stop the application: the run still ends with status 0.
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.err.find("[error] The embedded players table cannot start: "), std::string::npos) << outcome.err;
}

// Ctrl+C during a script run ends it as the end of the script would: the session is stored and
// the queued record writes finish; one line says it was interrupted.
TEST_F(StartTest, AnInterruptedScriptRunStoresTheSessionAndSaysSo)
{
    auto data = folder.path / "data";
    // The log step comes after the rating, so its text in the output tells the test that the
    // training is done.
    std::string steps = std::string(TRAINING) + "log trained\n";
    // Far longer than the test waits: only the interruption ends it.
    for (int i = 0; i < 200000; ++i)
        steps += "wait 1\n";
    auto script = Script("long.kvs", steps);
    BackgroundProgram run(program, { "--data-dir", data.string(), "--lang", "en", "--now", "2027-03-01 09:00", "--script", script.string() },
        folder.path);
    // An interruption before this point could come ahead of the training, and the counts below
    // would not hold.
    ASSERT_TRUE(run.WaitForOutput("trained")) << run.Out() << run.Err();
    run.Signal(SIGINT);
    // 130 is 128 plus 2, the number of SIGINT. Wait() gives -1 for a child that a signal killed,
    // so this also shows that the program caught the signal and exited by itself.
    EXPECT_EQ(run.Wait(), 130) << run.Err();
    std::string err = run.Err();
    std::string said = "kelvara: interrupted (Ctrl+C); the session and the records are stored\n";
    // The newline in front demands that the message starts on a line of its own and is the last
    // one.
    EXPECT_TRUE(err.ends_with("\n" + said)) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << "the start-up line and the interruption: " << err;
    // Dumped only after Wait(), when the program has ended and its queued writes are on disk.
    auto dump = Dump(data);
    // 30 points from the first-start grants and 3 for the one training make 33.
    EXPECT_NE(dump.find("\"experience\": 33"), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"trainingCount\": 1"), std::string::npos) << dump;
    // The session is stored as the scene goes: at the moment the clock stands at.
    EXPECT_NE(dump.find("\"lastSession\": 639394884000000000"), std::string::npos) << dump;
}
