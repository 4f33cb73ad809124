#pragma once

#include "app/remind/ReminderTimes.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Reminders {

// What runs the reminders while Kelvara is closed.
enum class ReminderRunner {
    // A systemd user timer starts `kelvara remind` at each time.
    SystemdTimer,
    // An XDG autostart entry starts `kelvara remind --stay` at login, which waits for the times.
    Autostart,
};

// The files that run the reminders while Kelvara is closed, under the user's configuration
// folder: systemd/user/kelvara-reminder.service and .timer (with the timer's link in
// timers.target.wants), or autostart/kelvara-reminder.desktop. Each file is replaced whole
// (written beside it, then renamed over it).
class ReminderUnits {
public:
    static constexpr const char* SERVICE = "kelvara-reminder.service";
    static constexpr const char* TIMER = "kelvara-reminder.timer";
    static constexpr const char* AUTOSTART = "kelvara-reminder.desktop";

    // $XDG_CONFIG_HOME when it is absolute, else ~/.config.
    static std::filesystem::path ConfigHome();
    // The systemd timer where a systemd user manager answers on the session bus, else autostart.
    static ReminderRunner Detect();

    // The unit that runs `command` (an absolute executable and its arguments) once.
    static Engine::Result<std::string> ServiceUnit(const std::vector<std::string>& command);
    // The timer with one OnCalendar line per reminder that is on.
    static std::string TimerUnit(const ReminderTimes& times);
    // The autostart entry that runs `command` at login.
    static Engine::Result<std::string> AutostartEntry(const std::vector<std::string>& command);

    // Makes the files under `configHome` match `times`: while a reminder is on, the files of
    // `runner` with `command` (the other runner's are removed); with none on, no file at all.
    // Tells nobody: see TellSystemd.
    static Engine::Result<void> Write(ReminderRunner runner, const std::filesystem::path& configHome,
        const std::vector<std::string>& command, const ReminderTimes& times);
    // Has the user's systemd reload its units and start (restart) the timer, or stop it when
    // `on` is false. Fails when no systemd user manager answers.
    static Engine::Result<void> TellSystemd(bool on);

    // One argument of a unit's ExecStart: in double quotes, with \ and " escaped, % as %% and
    // $ as $$, so that systemd passes it as it stands. Control characters are refused.
    static Engine::Result<std::string> SystemdArgument(std::string_view argument);
    // The executable of an ExecStart: quoted as an argument, except that systemd expands no
    // variable in it, so $ stays as it is. systemd refuses quotes and backslashes there: a path
    // holding one is refused with a clear error.
    static Engine::Result<std::string> SystemdExecutable(std::string_view path);
    // One argument of a desktop entry's Exec: quoted and escaped as the desktop entry format
    // wants it (the quoting rule, then the string escape of the backslash), % as %%.
    static Engine::Result<std::string> DesktopArgument(std::string_view argument);
};

}
