#pragma once

namespace Reminders {

// The running application's name on the session bus and the method that brings its window
// forward: a reminder leaves its notification to a running Kelvara, and a click on a
// reminder's notification activates it.
struct AppBus {
    static constexpr const char* NAME = "io.kelvara.Kelvara";
    static constexpr const char* PATH = "/io/kelvara/Kelvara";
    static constexpr const char* INTERFACE = "io.kelvara.Kelvara";
    static constexpr const char* ACTIVATE = "Activate";
};

}
