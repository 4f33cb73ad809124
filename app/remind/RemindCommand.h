#pragma once

#include "engine/core/Result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Reminders {

// `kelvara remind`: shows the reminder's notification when a reminder time has passed today and
// today's checklist is not complete, then waits a while for a click on it (which opens Kelvara
// or brings its window forward) and exits. Reads the preferences and the profile and writes
// nothing, so it needs no lock and runs beside the application; a running Kelvara shows its
// reminders itself, so then it shows none. With `stay` it keeps running, waking at each
// reminder time (the autostart entry's reminder process).
class RemindCommand {
public:
    struct Options {
        std::filesystem::path dataDirectory;
        // How long to wait for a click on the notification before exiting.
        std::chrono::seconds wait { 600 };
        bool stay = false;
        // What a click starts when no Kelvara runs: the executable and its arguments.
        std::vector<std::string> openCommand;
    };

    // What one reminder check did, for the line the command prints.
    enum class Outcome {
        NotDue,    // no reminder that is on has passed today
        Done,      // today's trainings are done
        AppOpen,   // a running Kelvara reminds itself
        NoService, // no session bus or no notification service (logged)
        Shown,     // the notification was shown and expired or was dismissed
        Clicked,   // the user clicked it
    };

    // One check at the local moment `now` (ticks); prints one line saying what happened.
    static Outcome RunOnce(const Options& options, std::int64_t now);
    // The command: one check at DateTime::Now(), or with `stay` a check at every reminder time
    // until no reminder is on. Returns the exit status.
    static int Run(const Options& options);
};

}
