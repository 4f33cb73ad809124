/*
 * Checks once, or repeatedly with `stay`, whether a reminder is due, and shows a desktop
 * notification when trainings are left. RunOnce goes through its conditions in order (a time
 * passed today, trainings left, a session bus, no running application) and stops at the first that
 * fails. After showing the notification it waits for a click, then activates the running
 * application or starts a new one. Run repeats this for `stay`, remembering the last moment it
 * looked at so that a reminder time triggers one check.
 */
#include "app/remind/RemindCommand.h"

#include "app/remind/AppBus.h"
#include "app/remind/ReminderMessage.h"
#include "app/remind/ReminderTimes.h"
#include "app/remind/TodayTrainings.h"
#include "app/store/User.h"
#include "engine/core/Log.h"
#include "engine/services/DateTime.h"
#include "engine/services/DesktopNotifications.h"
#include "engine/services/Preferences.h"
#include "engine/services/SessionBus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <iostream>
#include <thread>

#include <spawn.h>
#include <unistd.h>

// Handed to posix_spawn so that the started application inherits this process's environment, which
// a desktop program needs to find its display and session bus.
extern char** environ;

namespace Reminders {

namespace {

using Engine::DateTime;

// The endl flushes each line, so it appears at once even when the output is a pipe and the process
// keeps running.
void Say(const std::string& line) { std::cout << "kelvara remind: " << line << std::endl; }

// The command that starts Kelvara so that it outlives this process: run by the reminder's
// systemd service (INVOCATION_ID set), whose processes systemd ends with it, it goes to a unit of
// its own through systemd-run.
std::vector<std::string> OpenCommand(const std::vector<std::string>& command)
{
    if (!std::getenv("INVOCATION_ID"))
        return command;
    // Looks in fixed folders, not along PATH. If none has an executable systemd-run, the command
    // is returned as it is and starts directly.
    for (const char* folder : { "/usr/bin", "/bin", "/usr/local/bin" }) {
        auto runner = std::filesystem::path(folder) / "systemd-run";
        if (::access(runner.c_str(), X_OK) == 0) {
            std::vector<std::string> wrapped { runner.string(), "--user", "--no-block", "--collect", "--quiet", "--" };
            wrapped.insert(wrapped.end(), command.begin(), command.end());
            return wrapped;
        }
    }
    return command;
}

// Starts Kelvara in a session of its own, without a shell; it outlives this process.
void Open(const std::vector<std::string>& opened)
{
    if (opened.empty())
        return;
    auto command = OpenCommand(opened);
    // The pointers refer into the strings of `command`, which must stay alive and unchanged until
    // the spawn; the list ends with a null pointer, as posix_spawn requires.
    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    // posix_spawn takes a path and does not search PATH, so the first argument has to be one. It
    // returns the error number instead of setting errno, which is why `failed` goes to strerror.
    int failed = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed)
        Engine::Log::Error("cannot start " + command.front() + ": " + std::strerror(failed));
}

// Waits for the user's answer to notification `id`; none within `limit` counts as closed.
RemindCommand::Outcome WaitForAnswer(Engine::SessionBus& bus, Engine::DesktopNotifications& notifications, std::uint32_t id,
    std::chrono::seconds limit)
{
    std::optional<Engine::DesktopNotifications::Answer> answer;
    notifications.onAnswer = [&](std::uint32_t answered, Engine::DesktopNotifications::Answer what) {
        if (answered == id)
            answer = what;
    };
    // The steady clock keeps the limit exact when the wall clock is changed during the wait.
    auto end = std::chrono::steady_clock::now() + limit;
    while (!answer) {
        // Worked out anew in each round, since the bus can wake for something other than this
        // notification's answer; waiting the full limit again would move the deadline.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        if (auto waited = bus.Wait(left); !waited) {
            Engine::Log::Warning(waited.GetError().message);
            break;
        }
    }
    // A dismissal, a timeout and a failed wait all come out as Shown.
    if (answer == Engine::DesktopNotifications::Answer::Clicked)
        return RemindCommand::Outcome::Clicked;
    return RemindCommand::Outcome::Shown;
}

}

RemindCommand::Outcome RemindCommand::RunOnce(const Options& options, std::int64_t now)
{
    // Must come before Load, which reads the times from the preferences.
    Engine::Preferences::SetDirectory(options.dataDirectory);
    auto times = ReminderTimes::Load();
    auto passed = times.LastPassed(now);
    std::string at = DateTime::Format(now, "HH:mm");
    if (!passed) {
        Say("no reminder is due at " + at);
        return Outcome::NotDue;
    }
    auto profile = TodayTrainings::ReadProfile(options.dataDirectory);
    if (!profile)
        Engine::Log::Warning(profile.GetError().message);
    // An unreadable profile and an absent one both reach Left as null; a failed read is logged but
    // does not stop the reminder.
    int left = TodayTrainings::Left(profile && *profile ? &**profile : nullptr, now);
    if (left == 0) {
        Say("today's trainings are done; no reminder");
        return Outcome::Done;
    }
    auto bus = Engine::SessionBus::Connect();
    if (!bus) {
        Engine::Log::Warning("the reminder is not shown: " + bus.GetError().message);
        return Outcome::NoService;
    }
    // Asked before anything is shown, so that the user does not get the same reminder twice.
    if ((*bus)->HasOwner(AppBus::NAME)) {
        Say("Kelvara is open and shows the reminder itself");
        return Outcome::AppOpen;
    }
    Engine::DesktopNotifications notifications(**bus);
    auto shown = notifications.Show(ReminderMessage::Make(left));
    if (!shown) {
        Engine::Log::Warning("the reminder is not shown: " + shown.GetError().message);
        return Outcome::NoService;
    }
    Say("reminded at " + at + " (reminder of " + ReminderTimes::FormatTime(*passed) + "): " + std::to_string(left)
        + " of today's trainings left");
    auto outcome = WaitForAnswer(**bus, notifications, *shown, options.wait);
    if (outcome != Outcome::Clicked)
        return outcome;
    // Kelvara may have been opened since the notification was shown.
    if ((*bus)->HasOwner(AppBus::NAME)) {
        if (auto activated = (*bus)->Call(AppBus::NAME, AppBus::PATH, AppBus::INTERFACE, AppBus::ACTIVATE); !activated)
            Engine::Log::Warning(activated.GetError().message);
        Say("clicked: brought Kelvara forward");
    } else {
        Open(options.openCommand);
        Say("clicked: opening Kelvara");
    }
    return outcome;
}

int RemindCommand::Run(const Options& options)
{
    // A single check exits with 0 whatever its outcome, including when no notification service
    // answered.
    if (!options.stay) {
        RunOnce(options, DateTime::Now());
        return 0;
    }
    std::int64_t last = DateTime::Now();
    for (;;) {
        Engine::Preferences::SetDirectory(options.dataDirectory);
        auto times = ReminderTimes::Load();
        if (!times.AnyOn()) {
            Say("no reminder is on; the reminder process ends");
            return 0;
        }
        std::int64_t now = DateTime::Now();
        // Looks at the span after `last` up to and including `now`. For a reminder at 09:00, the
        // span from 08:59:30 to 09:00:00 triggers it, and the next span starts at 09:00:00 and
        // does not.
        if (times.Crossed(last, now)) {
            RunOnce(options, now);
            // The check may have waited minutes for a click, so the time is read again before the
            // sleep is worked out.
            now = DateTime::Now();
        }
        last = now;
        // The times are read again every minute: a change in the settings counts at once, and
        // so does a clock set forward or back.
        auto next = *times.Next(now);
        // Three hours ahead sleeps 60 seconds and 25 seconds ahead sleeps 25. Less than a second
        // divides to 0 and is raised to 1, which keeps the loop from spinning.
        auto seconds = std::clamp<std::int64_t>((next - now) / DateTime::TICKS_PER_SECOND, 1, 60);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    }
}

}
