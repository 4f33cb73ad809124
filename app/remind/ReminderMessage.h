#pragma once

#include "engine/services/DesktopNotifications.h"

namespace Reminders {

// The reminder's notification in the current language: "Time for your breathing training" and
// how many of today's trainings are left, with the application's name, icon and desktop file.
class ReminderMessage {
public:
    static constexpr const char* APP_NAME = "Kelvara";
    // The icon the package installs into the hicolor theme, and the package's desktop file.
    static constexpr const char* ICON = "kelvara";
    static constexpr const char* DESKTOP_ENTRY = "kelvara";

    // From the text assets texts/ReminderTitle, texts/ReminderLeft ("{0}" stands for `left`)
    // and texts/ReminderOpen; a missing text is left empty (the asset store logs it).
    static Engine::DesktopNotifications::Notification Make(int left);
};

}
