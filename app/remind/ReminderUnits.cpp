/*
 * Turns the chosen reminder times into files under the user's configuration folder that start a
 * command: a systemd service with its timer, or a desktop autostart entry. Write is the way in for
 * the files: it takes their text from ServiceUnit, TimerUnit and AutostartEntry, which quote the
 * command by the rules of their own format, and removes what the chosen runner does not use.
 * TellSystemd makes a running manager take up the change, so it belongs after Write. No state is
 * kept between calls.
 */
#include "app/remind/ReminderUnits.h"

#include "engine/services/AtomicFile.h"
#include "engine/services/SessionBus.h"

#include <cstdlib>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace Reminders {

namespace {

constexpr const char* SYSTEMD = "org.freedesktop.systemd1";
constexpr const char* SYSTEMD_PATH = "/org/freedesktop/systemd1";
constexpr const char* SYSTEMD_MANAGER = "org.freedesktop.systemd1.Manager";

// A newline in an argument would end the ExecStart or Exec line early and make a line of its own
// from the rest, so the quoting functions call this before they build anything.
Engine::Result<void> RefuseControl(std::string_view argument)
{
    // Read as unsigned, since the bytes of UTF-8 text from 0x80 up would be negative in a signed
    // char and count as below 0x20.
    for (unsigned char c : argument) {
        if (c < 0x20 || c == 0x7f)
            return Engine::MakeError("a reminder's command cannot hold control characters: '" + std::string(argument) + "'");
    }
    return {};
}

// Takes two quoting functions because the first word of a command can follow other rules than the
// rest: ServiceUnit passes two different ones, AutostartEntry the same one twice. The first
// refusal ends the join and is returned.
template<typename QuoteExecutable, typename QuoteArgument>
Engine::Result<std::string> JoinCommand(const std::vector<std::string>& command, QuoteExecutable executable, QuoteArgument argument)
{
    if (command.empty() || !std::filesystem::path(command.front()).is_absolute())
        return Engine::MakeError("a reminder's command must start with an absolute executable path");
    std::string line = KELVARA_TRY(executable(command.front()));
    for (std::size_t i = 1; i < command.size(); ++i)
        line += ' ' + KELVARA_TRY(argument(command[i]));
    return line;
}

Engine::Result<void> WriteFile(const std::filesystem::path& file, const std::string& text)
{
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error)
        return Engine::MakeError("cannot make the folder " + file.parent_path().string() + ": " + error.message());
    return Engine::AtomicFile::Write(file, text);
}

// A missing file counts as success, because remove sets no error for it; Write can therefore clear
// files that were never made.
Engine::Result<void> RemoveFile(const std::filesystem::path& file)
{
    std::error_code error;
    std::filesystem::remove(file, error);
    // Below a file that is no folder there is nothing to remove.
    if (error && error != std::errc::not_a_directory)
        return Engine::MakeError("cannot remove " + file.string() + ": " + error.message());
    return {};
}

}

std::filesystem::path ReminderUnits::ConfigHome()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        return xdg;
    std::filesystem::path home;
    // An empty HOME counts as unset, and the password database is asked instead.
    if (const char* value = std::getenv("HOME"); value && *value)
        home = value;
    else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    return home / ".config";
}

ReminderRunner ReminderUnits::Detect()
{
    auto bus = Engine::SessionBus::Connect();
    // A session bus can run without systemd, so a connection alone does not decide; the manager's
    // name must have an owner too.
    if (bus && (*bus)->HasOwner(SYSTEMD))
        return ReminderRunner::SystemdTimer;
    return ReminderRunner::Autostart;
}

namespace {

// Characters in `doubled` are escaped by writing them twice, quotes and backslashes by a
// backslash. With "%$" as `doubled`, the argument 50%" comes out as "50%%\"".
Engine::Result<std::string> SystemdQuote(std::string_view argument, std::string_view doubled)
{
    KELVARA_TRY_VOID(RefuseControl(argument));
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        else if (doubled.find(c) != std::string_view::npos)
            quoted += c;
        quoted += c;
    }
    return quoted + '"';
}

}

Engine::Result<std::string> ReminderUnits::SystemdArgument(std::string_view argument) { return SystemdQuote(argument, "%$"); }

Engine::Result<std::string> ReminderUnits::SystemdExecutable(std::string_view path)
{
    if (path.find_first_of("\"'\\") != std::string_view::npos)
        return Engine::MakeError("systemd cannot run an executable whose path holds a quote or a backslash: " + std::string(path));
    return SystemdQuote(path, "%");
}

// A reader of the file undoes the two layers in turn: $ is written as \\$, which the string escape
// turns into \$ and the quoting rule into $. A backslash is written as four, three added here and
// its own, which become two and then one.
Engine::Result<std::string> ReminderUnits::DesktopArgument(std::string_view argument)
{
    KELVARA_TRY_VOID(RefuseControl(argument));
    std::string quoted = "\"";
    for (char c : argument) {
        // The quoting rule escapes " ` $ \ with a backslash; the string escape then doubles
        // every backslash.
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        else if (c == '\\')
            quoted += "\\\\\\";
        else if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + '"';
}

Engine::Result<std::string> ReminderUnits::ServiceUnit(const std::vector<std::string>& command)
{
    std::string line = KELVARA_TRY(JoinCommand(command, &SystemdExecutable, &SystemdArgument));
    // A oneshot service counts as starting until its command exits, so the start timeout limits
    // the whole run of the command.
    return "# Written by Kelvara's settings; turning every reminder off removes it.\n"
           "[Unit]\n"
           "Description=Kelvara breathing training reminder\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart="
        + line + "\n"
                 // The reminder waits for a click on its notification for a few minutes.
                 "TimeoutStartSec=15min\n";
}

std::string ReminderUnits::TimerUnit(const ReminderTimes& times)
{
    std::string text = "# Written by Kelvara's settings; turning every reminder off removes it.\n"
                       "[Unit]\n"
                       "Description=Kelvara breathing training reminders\n"
                       "\n"
                       "[Timer]\n";
    // Several OnCalendar lines in one timer add up, so each row that is on gives its own: minute
    // 570 becomes *-*-* 09:30:00, which is every day at that time.
    for (const Reminder& reminder : times.reminders) {
        if (reminder.on)
            text += "OnCalendar=*-*-* " + ReminderTimes::FormatTime(reminder.minute) + ":00\n";
    }
    // A time passed while the computer slept or was off reminds at the next start.
    text += "Persistent=true\n"
            "AccuracySec=1s\n"
            "\n"
            "[Install]\n"
            "WantedBy=timers.target\n";
    return text;
}

Engine::Result<std::string> ReminderUnits::AutostartEntry(const std::vector<std::string>& command)
{
    std::string line = KELVARA_TRY(JoinCommand(command, &DesktopArgument, &DesktopArgument));
    // NoDisplay keeps the entry out of application menus; the session still starts it at login.
    return "# Written by Kelvara's settings; turning every reminder off removes it.\n"
           "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kelvara reminders\n"
           "Comment=Reminds of the day's breathing trainings at the chosen times\n"
           "Exec="
        + line + "\n"
                 "Icon=kelvara\n"
                 "NoDisplay=true\n"
                 "Terminal=false\n";
}

Engine::Result<void> ReminderUnits::Write(ReminderRunner runner, const std::filesystem::path& configHome,
    const std::vector<std::string>& command, const ReminderTimes& times)
{
    auto units = configHome / "systemd" / "user";
    auto link = units / "timers.target.wants" / TIMER;
    auto autostart = configHome / "autostart" / AUTOSTART;
    // At most one of the two is true. With no reminder on both are false, and both removals below
    // run.
    bool timer = times.AnyOn() && runner == ReminderRunner::SystemdTimer;
    bool entry = times.AnyOn() && runner == ReminderRunner::Autostart;
    if (timer) {
        // The timer names no unit to start, so systemd takes the service with the same name before
        // the suffix: SERVICE and TIMER must keep a common stem.
        KELVARA_TRY_VOID(WriteFile(units / SERVICE, KELVARA_TRY(ServiceUnit(command))));
        KELVARA_TRY_VOID(WriteFile(units / TIMER, TimerUnit(times)));
        std::error_code error;
        std::filesystem::create_directories(link.parent_path(), error);
        // This link is what enabling the timer would make from its WantedBy line. The test looks
        // at the link itself, so one that is already there is left alone, where create_symlink
        // would fail. A folder that could not be made shows up as an error of create_symlink.
        if (!std::filesystem::is_symlink(link, error)) {
            std::filesystem::create_symlink(units / TIMER, link, error);
            if (error)
                return Engine::MakeError("cannot enable the reminder timer at " + link.string() + ": " + error.message());
        }
    } else {
        // The link goes first, so that a failure between the steps cannot leave it pointing at a
        // timer that has been removed.
        KELVARA_TRY_VOID(RemoveFile(link));
        KELVARA_TRY_VOID(RemoveFile(units / TIMER));
        KELVARA_TRY_VOID(RemoveFile(units / SERVICE));
    }
    if (entry)
        return WriteFile(autostart, KELVARA_TRY(AutostartEntry(command)));
    return RemoveFile(autostart);
}

Engine::Result<void> ReminderUnits::TellSystemd(bool on)
{
    auto bus = KELVARA_TRY(Engine::SessionBus::Connect());
    if (on) {
        // Without the reload the restart would go by the times systemd read earlier. RestartUnit
        // also starts a timer that is not running, so the first switch-on needs no case of its
        // own.
        KELVARA_TRY_VOID(bus->Call(SYSTEMD, SYSTEMD_PATH, SYSTEMD_MANAGER, "Reload"));
        return bus->Call(SYSTEMD, SYSTEMD_PATH, SYSTEMD_MANAGER, "RestartUnit", { TIMER, "replace" });
    }
    // A unit whose file is gone stays loaded while it runs: stopped first, then forgotten.
    auto stopped = bus->Call(SYSTEMD, SYSTEMD_PATH, SYSTEMD_MANAGER, "StopUnit", { TIMER, "replace" });
    // Reloads even when the stop failed, for instance because no such timer was loaded. An error
    // of the reload is returned first, otherwise the outcome of the stop.
    KELVARA_TRY_VOID(bus->Call(SYSTEMD, SYSTEMD_PATH, SYSTEMD_MANAGER, "Reload"));
    return stopped;
}

}
