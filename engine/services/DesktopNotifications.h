#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Engine {

class SessionBus;

// The desktop's notification service (org.freedesktop.Notifications on the session bus): shows a
// notification with a default action and reports what the user did with it. Answers are taken
// only from the connection that owned the service's name when the notification was sent, and
// only for notifications sent through this object.
class DesktopNotifications {
public:
    static constexpr const char* SERVICE = "org.freedesktop.Notifications";

    struct Notification {
        std::string appName;
        // An icon name of the icon theme or an absolute file path.
        std::string icon;
        // The application's desktop file without ".desktop", so the desktop can tie the two.
        std::string desktopEntry;
        std::string summary;
        std::string body;
        // The label of the default action (a click on the notification).
        std::string openLabel;
    };

    enum class Answer {
        Clicked, // the user clicked it (the default action)
        Closed,  // it expired or was dismissed
    };

    // Raised from SessionBus::Wait on the bus's thread.
    std::function<void(std::uint32_t id, Answer answer)> onAnswer;

    explicit DesktopNotifications(SessionBus& bus);
    ~DesktopNotifications();
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;

    // Shows `notification`; its id, or why it could not be shown ("no notification service on
    // the session bus").
    Result<std::uint32_t> Show(const Notification& notification);

private:
    struct State;
    std::unique_ptr<State> state;
};

}
