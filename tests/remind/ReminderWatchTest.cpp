/*
 * Runs the reminder watch against a real message bus and checks what reaches the user. A test
 * starts the recorder, then the watch, moves the clock and pumps the main thread until the effect
 * appears or the time is up. Notifications are seen as lines of notes.jsonl, requests for the
 * window as the `raised` counter. The bus address, preferences, profile and window raiser are
 * process-wide, so two of these tests cannot run at once in one process.
 */
#include "app/remind/ReminderWatch.h"

#include "app/i18n/I18nModule.h"
#include "app/remind/AppBus.h"
#include "app/remind/ReminderTimes.h"
#include "app/store/SaveUserController.h"
#include "app/store/User.h"
#include "engine/assets/Resources.h"
#include "engine/core/MainThread.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/services/SessionBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; StartRecorder hands the variable on to the process
// it spawns.
extern char** environ;

using Engine::DateTime;

namespace {

std::int64_t At(int hour, int minute, int second = 0) { return *DateTime::FromParts(2027, 3, 1, hour, minute, second); }

// A session bus of the test's own (dbus-daemon), the recording notification service on it, a
// data directory with one reminder at 09:30, and a clock the test moves. The watch polls every
// 20 ms of real time.
class ReminderWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The build tree holds the recorder program, the source tree the content with the texts.
        const char* binary = std::getenv("KELVARA_BINARY_DIR");
        const char* source = std::getenv("KELVARA_SOURCE_DIR");
        ASSERT_TRUE(binary && source) << "KELVARA_BINARY_DIR and KELVARA_SOURCE_DIR name the trees";
        recorder = std::filesystem::path(binary) / "tests" / "kelvara-test-notifications";
        folder = std::filesystem::temp_directory_path() / ("kelvara-watch-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);

        // With --fork the daemon goes into the background and the started command ends, so pclose
        // does not wait for the bus itself. Address and process id both go to standard output, one
        // line each.
        FILE* daemon = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
        ASSERT_TRUE(daemon) << "cannot start dbus-daemon (Debian package dbus-daemon)";
        char address[512] = {}, pid[32] = {};
        bool read = std::fgets(address, sizeof address, daemon) && std::fgets(pid, sizeof pid, daemon);
        ::pclose(daemon);
        ASSERT_TRUE(read) << "dbus-daemon printed no address (Debian package dbus-daemon)";
        busPid = std::atoi(pid);
        std::string line = address;
        // fgets keeps the line's newline, which would otherwise become part of the address in the
        // environment.
        line.erase(line.find_last_not_of("\n") + 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", line.c_str(), 1);

        Engine::Preferences::SetDirectory(folder);
        Reminders::ReminderTimes times;
        times.reminders[0] = { 570, true };
        times.Save();
        // The test compares English texts, whatever language the machine is set to.
        Engine::Device::SetLanguageOverride("en");
        I18nModule::RegisterTypes();
        Engine::Resources::SetContentRoot(std::filesystem::path(source) / "content");
        Engine::Device::SetWindowRaiser([this] { ++raised; });
        // Thirty seconds short of the reminder, so that a watch started now has nothing to show
        // yet.
        clock = At(9, 29, 30);
    }

    void TearDown() override
    {
        // The watch goes first, while the bus, the preferences and the clock its options refer to
        // still exist.
        watch.reset();
        // The id is still 0 if no recorder was started, and kill with 0 would signal the test's
        // own process group. The recorder is a child and is waited for; the forked bus daemon is
        // not, so it just gets the signal.
        if (recorderPid > 0) {
            ::kill(recorderPid, SIGTERM);
            ::waitpid(recorderPid, nullptr, 0);
        }
        if (busPid > 0)
            ::kill(busPid, SIGTERM);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The raiser captures this fixture and must not outlive it.
        Engine::Device::SetWindowRaiser({});
        Engine::Preferences::SetDirectory({});
        Controller::Save::SaveUserController::Model.Reset();
        std::filesystem::remove_all(folder);
    }

    // Call after SetUp has put the bus address into the environment, which the recorder inherits,
    // and before StartWatch, so that the service is there for the first reminder. `answer` is what
    // the recorder does with a notification; the tests use "none" and "click".
    void StartRecorder(const std::string& answer)
    {
        std::vector<std::string> arguments { recorder.string(), (folder / "notes.jsonl").string(), "--answer", answer };
        // posix_spawn wants pointers to writable text with a null at the end. They point into
        // `arguments`, which must stay unchanged until the call.
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&recorderPid, argv[0], nullptr, nullptr, argv.data(), environ), 0) << recorder;
        // Waits at most 200 * 10 ms = 2 s for the recorder's ready file.
        for (int i = 0; i < 200 && !std::filesystem::exists(folder / "notes.jsonl.ready"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(std::filesystem::exists(folder / "notes.jsonl.ready")) << "the recording notification service did not start";
    }

    void StartWatch(int trainingsToday)
    {
        Controller::Save::User profile("3c1f2a4b-5d6e-4f70-8a9b-0c1d2e3f4a5b");
        // The last session is on the clock's own day, so `trainingsToday` counts for today and not
        // for a day gone by.
        profile.lastSession = At(8, 0);
        profile.trainingCount = trainingsToday;
        Controller::Save::SaveUserController::Model.Set(profile);
        Reminders::ReminderWatch::Options options;
        // Read afresh at each call, so assigning `clock` moves the time of a running watch.
        options.now = [this] { return clock.load(); };
        options.period = std::chrono::milliseconds(20);
        watch = Reminders::ReminderWatch::Start(options);
        ASSERT_TRUE(watch);
    }

    // Reads the file anew each time, one notification to a line; a missing file gives an empty
    // list.
    std::vector<std::string> Notes() const
    {
        std::vector<std::string> lines;
        std::ifstream in(folder / "notes.jsonl");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Runs the frame thread's work for `time`, or until `done` holds.
    template<typename Done>
    void Pump(std::chrono::milliseconds time, Done done)
    {
        // Measured in real time, apart from `clock`. Running out of time is not reported, so the
        // caller checks the outcome afterwards. A `done` that stays false waits the full time,
        // which is how the tests show that nothing happens.
        auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end && !done()) {
            Engine::MainThread::Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::filesystem::path folder, recorder;
    pid_t busPid = 0, recorderPid = 0;
    // Atomic, so that the test may assign it while another thread reads it.
    std::atomic<std::int64_t> clock { 0 };
    std::atomic<int> raised { 0 };
    std::unique_ptr<Reminders::ReminderWatch> watch;
};

}

TEST_F(ReminderWatchTest, ShowsTheReminderOnceAtItsTimeWhileTodayIsNotDone)
{
    StartRecorder("none");
    StartWatch(1);
    // 200 ms is room for about ten polls of 20 ms.
    Pump(std::chrono::milliseconds(200), [] { return false; });
    EXPECT_TRUE(Notes().empty()) << "a reminder before 09:30";
    clock = At(9, 30, 5);
    Pump(std::chrono::seconds(5), [&] { return !Notes().empty(); });
    auto notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    // One training done out of three leaves two.
    EXPECT_NE(notes[0].find("\"summary\": \"Time for your breathing training\", \"body\": \"Trainings left today: 2 of 3\""), std::string::npos) << notes[0];
    // Still after 09:30 on the same day, so a watch that compared just the time of day would show
    // the reminder again.
    clock = At(9, 45);
    Pump(std::chrono::milliseconds(300), [] { return false; });
    EXPECT_EQ(Notes().size(), 1u) << "the 09:30 reminder came twice";
}

TEST_F(ReminderWatchTest, ShowsNothingWhenTodaysTrainingsAreDone)
{
    StartRecorder("none");
    StartWatch(3);
    // Passes 09:30 as in the test above; the three finished trainings are what keeps the reminder
    // back.
    clock = At(9, 31);
    Pump(std::chrono::milliseconds(500), [] { return false; });
    EXPECT_TRUE(Notes().empty());
}

TEST_F(ReminderWatchTest, AClickOrAnActivateCallBringsTheWindowForward)
{
    StartRecorder("click");
    StartWatch(0);
    // A second connection stands in for another process asking the bus.
    auto other = Engine::SessionBus::Connect();
    ASSERT_TRUE(other) << other.GetError().message;
    EXPECT_TRUE((*other)->HasOwner(Reminders::AppBus::NAME)) << "kelvara remind would not know that Kelvara is open";

    clock = At(9, 30);
    Pump(std::chrono::seconds(5), [&] { return raised > 0; });
    EXPECT_EQ(raised, 1) << "the click on the reminder";

    // The call is answered before the main thread is pumped again; the window request is then
    // awaited with Pump.
    auto called = (*other)->Call(Reminders::AppBus::NAME, Reminders::AppBus::PATH, Reminders::AppBus::INTERFACE, Reminders::AppBus::ACTIVATE);
    ASSERT_TRUE(called) << called.GetError().message;
    Pump(std::chrono::seconds(5), [&] { return raised > 1; });
    EXPECT_EQ(raised, 2) << "the Activate call";
}
