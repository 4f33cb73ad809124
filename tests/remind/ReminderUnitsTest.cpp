/*
 * Checks the texts and files that have the reminder command started by systemd or by the desktop's
 * autostart. The text tests search the generated units or read an Exec line back with
 * LaunchArguments, which undoes the quoting. The tests of Write use a Folder of their own and look
 * at which files stand there after a call. The last test gives written units to systemd-analyze
 * and is skipped where that tool is missing.
 */
#include "app/remind/ReminderUnits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using Reminders::ReminderRunner;
using Reminders::ReminderTimes;
using Reminders::ReminderUnits;

namespace {

// A folder of its own for one test, removed with everything in it.
struct Folder {
    std::filesystem::path path;
    explicit Folder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid())))
    {
        // Process ids come round again, so a folder left by an earlier run may have the same name;
        // it is cleared to start empty.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    // A failed ASSERT returns from the test early; the destructor still cleans up then.
    ~Folder() { std::filesystem::remove_all(path); }
};

// A file that cannot be opened reads as empty text. A check that some text is absent therefore
// needs another beside it that finds something in the same file.
std::string Read(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The desktop entry format's reading of an Exec value, as a launcher does it: first the string
// escapes of the file (\\ \s \n \t \r), then the quoting rule (\" \` \$ \\ inside double
// quotes), and %% as one %.
std::vector<std::string> LaunchArguments(const std::string& value)
{
    // The two passes cannot be merged. An entry holding "\\$HOME" in quotes becomes "\$HOME" after
    // the first pass and the argument $HOME after the second.
    std::string unescaped;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            // Taking the next character here keeps it from being read as the start of another
            // escape: \\s gives a backslash and an s, not a space.
            char next = value[++i];
            unescaped += next == 's' ? ' ' : next == 'n' ? '\n'
                : next == 't'                            ? '\t'
                : next == 'r'                            ? '\r'
                                                         : next;
        } else {
            unescaped += value[i];
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    // `started` tells an empty quoted argument from mere spaces: a "" b gives three arguments,
    // while two spaces in a row add none.
    bool quoted = false, started = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        char c = unescaped[i];
        // Tested before the quote branch, so that \" inside quotes is a character of the argument
        // and does not close it. Outside quotes a backslash is an ordinary character.
        if (quoted && c == '\\' && i + 1 < unescaped.size()) {
            current += unescaped[++i];
        } else if (c == '"') {
            quoted = !quoted;
            started = true;
        } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
            current += '%';
            ++i;
        } else if (c == ' ' && !quoted) {
            if (started)
                arguments.push_back(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    // The last argument has no space after it to end it.
    if (started)
        arguments.push_back(current);
    return arguments;
}

// Matches the key at the start of a line with its equals sign, so asking for Exec does not hit a
// TryExec line. The first match counts, and without one the value is empty.
std::string ExecValue(const std::string& entry, const std::string& key)
{
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    }
    return {};
}

// Both arguments are minutes from midnight: On(540, 1080) is 09:00 and 18:00. The middle reminder
// stays off at 12:00, which the timer test relies on.
ReminderTimes On(int first, int third)
{
    ReminderTimes times;
    times.reminders = { { { first, true }, { 720, false }, { third, true } } };
    return times;
}

// Every character a path may hold that the two formats treat specially.
const std::string ODD = "odd dir %h $HOME \"quoted\" back\\slash `tick` it's";
// What systemd takes in an executable's path of those (it refuses quotes and backslashes).
const std::string ODD_EXECUTABLE = "odd dir %h $HOME `tick` ю́";

}

TEST(ReminderUnitsTest, ArgumentsWithSpecialCharactersReachTheLauncherAsTheyStand)
{
    for (std::string argument : { std::string("/usr/bin/kelvara"), std::string("/tmp/a b"), ODD, std::string("%%"), std::string("100%"),
             std::string("$$"), std::string("\\\\\""), std::string("ю́ 日本") }) {
        // The argument goes into the executable's path as well as the last place, so the quoting
        // is tried in both positions.
        std::vector<std::string> command { "/opt/" + argument + "/kelvara", "remind", "--data-dir", argument };
        auto entry = ReminderUnits::AutostartEntry(command);
        ASSERT_TRUE(entry) << entry.GetError().message;
        // Comparing whole vectors also catches an argument that was split in two or joined to its
        // neighbour.
        EXPECT_EQ(LaunchArguments(ExecValue(*entry, "Exec")), command) << ExecValue(*entry, "Exec");
    }
}

TEST(ReminderUnitsTest, ControlCharactersAndRelativeExecutablesAreRefused)
{
    // In turn: a newline, which would end the line in the unit and turn the rest into a directive,
    // a tab in the executable, an executable without an absolute path, and no command at all.
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>> {
             { "/usr/bin/kelvara", "remind", "--data-dir", "/tmp/a\nExecStartPost=/bin/rm" },
             { "/usr/bin/kel\tvara" },
             { "kelvara", "remind" },
             {} }) {
        EXPECT_FALSE(ReminderUnits::ServiceUnit(command));
        EXPECT_FALSE(ReminderUnits::AutostartEntry(command));
    }
    // In an argument both % and $ are doubled, as systemd would otherwise expand them; in the
    // executable just the % is.
    EXPECT_EQ(*ReminderUnits::SystemdArgument("50% of $HOME"), "\"50%% of $$HOME\"");
    EXPECT_EQ(*ReminderUnits::SystemdExecutable("/opt/$x/%h"), "\"/opt/$x/%%h\"") << "systemd expands no variable in the executable";
    for (const char* path : { "/opt/it's/kelvara", "/opt/\"q\"/kelvara", "/opt/back\\slash/kelvara" }) {
        auto refused = ReminderUnits::ServiceUnit({ path, "remind" });
        ASSERT_FALSE(refused) << path;
        EXPECT_NE(refused.GetError().message.find("quote or a backslash"), std::string::npos) << refused.GetError().message;
        EXPECT_TRUE(ReminderUnits::AutostartEntry({ path, "remind" })) << "the autostart entry can say it: " << path;
    }
}

TEST(ReminderUnitsTest, TheTimerHasOneCalendarLineForEachReminderThatIsOn)
{
    // 7 * 60 + 5 = 425 must come out as 07:05:00, with its zeros.
    auto timer = ReminderUnits::TimerUnit(On(7 * 60 + 5, 21 * 60 + 30));
    EXPECT_NE(timer.find("OnCalendar=*-*-* 07:05:00\n"), std::string::npos) << timer;
    EXPECT_NE(timer.find("OnCalendar=*-*-* 21:30:00\n"), std::string::npos) << timer;
    EXPECT_EQ(timer.find("12:00"), std::string::npos) << "the reminder that is off has no line: " << timer;
    // Persistent lets systemd catch up on a time that passed while the timer was not active.
    EXPECT_NE(timer.find("Persistent=true\n"), std::string::npos);
    EXPECT_NE(timer.find("WantedBy=timers.target\n"), std::string::npos);
}

TEST(ReminderUnitsTest, WriteInstallsOneRunnerAndRemovesEverythingWhenNoReminderIsOn)
{
    Folder config("kelvara-units");
    std::vector<std::string> command { "/usr/bin/kelvara", "remind", "--data-dir", "/home/u/data" };
    auto service = config.path / "systemd/user" / ReminderUnits::SERVICE;
    auto timer = config.path / "systemd/user" / ReminderUnits::TIMER;
    // The link in timers.target.wants is what makes systemd start the timer along with
    // timers.target.
    auto link = config.path / "systemd/user/timers.target.wants" / ReminderUnits::TIMER;
    auto autostart = config.path / "autostart" / ReminderUnits::AUTOSTART;

    ASSERT_TRUE(ReminderUnits::Write(ReminderRunner::SystemdTimer, config.path, command, On(540, 1080)));
    EXPECT_TRUE(std::filesystem::is_regular_file(service));
    EXPECT_NE(Read(timer).find("18:00:00"), std::string::npos);
    EXPECT_EQ(std::filesystem::read_symlink(link), timer) << "enabled as systemctl enable would";
    EXPECT_NE(Read(service).find("ExecStart=\"/usr/bin/kelvara\" \"remind\" \"--data-dir\" \"/home/u/data\"\n"), std::string::npos) << Read(service);
    EXPECT_FALSE(std::filesystem::exists(autostart));

    // A changed time replaces the timer; the link stays.
    ASSERT_TRUE(ReminderUnits::Write(ReminderRunner::SystemdTimer, config.path, command, On(540, 1110)));
    EXPECT_NE(Read(timer).find("18:30:00"), std::string::npos);
    EXPECT_EQ(Read(timer).find("18:00:00"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(link));

    // Changing the runner must clear away the other one's files, or both would start the command
    // for the same reminder.
    ASSERT_TRUE(ReminderUnits::Write(ReminderRunner::Autostart, config.path, command, On(540, 1110)));
    EXPECT_TRUE(std::filesystem::is_regular_file(autostart));
    EXPECT_FALSE(std::filesystem::exists(service));
    EXPECT_FALSE(std::filesystem::exists(timer));
    // Looks at the link itself: exists() would follow it to the deleted timer and report a
    // dangling link as gone. The loop below uses symlink_status for the same reason.
    EXPECT_FALSE(std::filesystem::is_symlink(link));

    // Puts the systemd files back first, so that the write without reminders has something to
    // remove.
    ASSERT_TRUE(ReminderUnits::Write(ReminderRunner::SystemdTimer, config.path, command, On(540, 1110)));
    ASSERT_TRUE(ReminderUnits::Write(ReminderRunner::SystemdTimer, config.path, command, ReminderTimes()));
    for (const auto& file : { service, timer, link, autostart })
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file))) << file;
}

TEST(ReminderUnitsTest, WriteWithABadCommandWritesNothing)
{
    Folder config("kelvara-units-bad");
    // One bad command for each runner: a relative executable for the timer, a newline in an
    // argument for the autostart entry.
    EXPECT_FALSE(ReminderUnits::Write(ReminderRunner::SystemdTimer, config.path, { "kelvara", "remind" }, On(540, 1080)));
    EXPECT_FALSE(ReminderUnits::Write(ReminderRunner::Autostart, config.path, { "/bin/kelvara", "a\nb" }, On(540, 1080)));
    EXPECT_FALSE(std::filesystem::exists(config.path / "systemd/user" / ReminderUnits::SERVICE));
    EXPECT_FALSE(std::filesystem::exists(config.path / "systemd/user" / ReminderUnits::TIMER));
    EXPECT_FALSE(std::filesystem::exists(config.path / "autostart" / ReminderUnits::AUTOSTART));
}

TEST(ReminderUnitsTest, SystemdAcceptsTheUnitsWithAnExecutableOfAnOddPath)
{
    if (std::system("command -v systemd-analyze > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "systemd-analyze is not installed (Debian package systemd)";
    Folder root("kelvara-units-verify");
    auto folder = root.path / ODD_EXECUTABLE;
    std::filesystem::create_directories(folder);
    auto executable = folder / "kelvara";
    // systemd-analyze checks that the executable exists and may be run, so an empty script with
    // mode 0755 is enough.
    std::ofstream(executable) << "#!/bin/sh\n";
    ::chmod(executable.c_str(), 0755);
    // Lies beside the odd folder and not inside it, so that its path can stand between the single
    // quotes of the shell command below.
    auto config = root.path / "config";
    ASSERT_TRUE(ReminderUnits::Write(ReminderRunner::SystemdTimer, config, { executable.string(), "remind", "--data-dir", ODD }, On(540, 1080)));
    // Serves as XDG_RUNTIME_DIR, in place of the one belonging to the session that runs the tests.
    std::filesystem::create_directories(root.path / "run");
    auto units = config / "systemd/user";
    std::string verify = "cd '" + units.string() + "' && XDG_RUNTIME_DIR='" + (root.path / "run").string() + "' systemd-analyze --user verify "
        + ReminderUnits::SERVICE + " " + ReminderUnits::TIMER + " > ../../verify.txt 2>&1";
    int status = std::system(verify.c_str());
    EXPECT_EQ(status, 0) << Read(root.path / "verify.txt") << Read(units / ReminderUnits::SERVICE);

    // The same check fails for an executable that is not there: it looked at the path.
    std::filesystem::remove(executable);
    EXPECT_NE(std::system(verify.c_str()), 0) << "systemd-analyze passed a unit whose executable is missing";
}
