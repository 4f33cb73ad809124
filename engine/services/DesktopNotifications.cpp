/*
 * Sends notifications over the session bus and reports the user's answers to the owner's callback.
 * Show first makes sure signal matches exist for the service's current owner, then calls Notify
 * and records the returned id. Incoming signals reach the static handlers, which pass through
 * State::Answer; it forwards only recorded ids and forgets each one as it does so. The bus handle
 * is borrowed, while the match slots belong to State.
 */
#include "engine/services/DesktopNotifications.h"

#include "engine/services/SessionBus.h"

#include <systemd/sd-bus.h>

#include <cstring>
#include <set>

namespace Engine {

namespace {

constexpr const char* PATH = "/org/freedesktop/Notifications";

// The bus functions return negative errno values, hence the sign change when the service sent no
// text.
std::string Reason(const sd_bus_error& error, int result)
{
    if (error.message)
        return error.message;
    return std::strerror(-result);
}

}

struct DesktopNotifications::State {
    DesktopNotifications* owner = nullptr;
    sd_bus* bus = nullptr;
    // The unique name of the service the matches listen to; answers from anyone else are
    // not the service's.
    std::string service;
    sd_bus_slot* actionMatch = nullptr;
    sd_bus_slot* closedMatch = nullptr;
    std::set<std::uint32_t> shown;

    ~State()
    {
        // The slots hold a raw pointer to this State, so they are released before it goes; unref
        // accepts null.
        sd_bus_slot_unref(actionMatch);
        sd_bus_slot_unref(closedMatch);
    }

    void Answer(std::uint32_t id, DesktopNotifications::Answer answer)
    {
        // Erasing first makes the first answer final: a click on id 7 followed by its closing
        // signal reports only the click. Ids of other programs' notifications are dropped here
        // too.
        if (shown.erase(id) == 0)
            return;
        if (owner->onAnswer)
            owner->onAnswer(id, answer);
    }

    static int OnAction(sd_bus_message* message, void* data, sd_bus_error*)
    {
        std::uint32_t id = 0;
        const char* key = nullptr;
        // "default" is the action key that Show sends; other keys are ignored.
        if (sd_bus_message_read(message, "us", &id, &key) >= 0 && key && std::strcmp(key, "default") == 0)
            static_cast<State*>(data)->Answer(id, DesktopNotifications::Answer::Clicked);
        return 0;
    }

    static int OnClosed(sd_bus_message* message, void* data, sd_bus_error*)
    {
        std::uint32_t id = 0, reason = 0;

        if (sd_bus_message_read(message, "uu", &id, &reason) >= 0)
            static_cast<State*>(data)->Answer(id, DesktopNotifications::Answer::Closed);
        return 0;
    }

    // Listens to the answers of the service's current owner; again when the owner changed.
    Result<void> Listen()
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int result = sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
            &error, &reply, "s", DesktopNotifications::SERVICE);
        if (result < 0) {
            sd_bus_error_free(&error);
            return MakeError("no notification service on the session bus");
        }
        const char* unique = nullptr;
        sd_bus_message_read(reply, "s", &unique);
        // Copied before the reply is released, because the string read from it lives in the
        // message.
        std::string name = unique ? unique : "";
        sd_bus_message_unref(reply);
        // With an unchanged owner the existing matches stay in use; a restarted service has a new
        // unique name and needs new ones.
        if (name == service && actionMatch)
            return {};
        sd_bus_slot_unref(actionMatch);
        sd_bus_slot_unref(closedMatch);
        // Cleared so that a failure below leaves no released slot for the destructor to release
        // again.
        actionMatch = closedMatch = nullptr;
        service = name;
        result = sd_bus_match_signal(bus, &actionMatch, service.c_str(), PATH, DesktopNotifications::SERVICE, "ActionInvoked", &OnAction, this);
        if (result >= 0)
            result = sd_bus_match_signal(bus, &closedMatch, service.c_str(), PATH, DesktopNotifications::SERVICE, "NotificationClosed", &OnClosed, this);
        if (result < 0)
            return MakeError(std::string("cannot listen to the notification service: ") + std::strerror(-result));
        return {};
    }
};

DesktopNotifications::DesktopNotifications(SessionBus& bus)
    : state(std::make_unique<State>())
{
    state->owner = this;
    state->bus = static_cast<sd_bus*>(bus.Handle());
}

DesktopNotifications::~DesktopNotifications() = default;

Result<std::uint32_t> DesktopNotifications::Show(const Notification& notification)
{
    // Must come first: it fills in the service name used as the destination, and the signals are
    // being listened to before the notification exists.
    KELVARA_TRY_VOID(state->Listen());
    sd_bus_message* call = nullptr;
    int result = sd_bus_message_new_method_call(state->bus, &call, state->service.c_str(), PATH, SERVICE, "Notify");
    // The 0 is the id of a notification to replace, meaning none. The appends must follow Notify's
    // argument order.
    if (result >= 0)
        result = sd_bus_message_append(call, "susss", notification.appName.c_str(), std::uint32_t(0), notification.icon.c_str(),
            notification.summary.c_str(), notification.body.c_str());
    // Actions are a flat list of key and label pairs, so 2 strings make one action.
    if (result >= 0)
        result = sd_bus_message_append(call, "as", 2, "default", notification.openLabel.c_str());
    if (result >= 0)
        result = sd_bus_message_append(call, "a{sv}", 2, "desktop-entry", "s", notification.desktopEntry.c_str(), "urgency", "y", std::uint8_t(1));
    // -1: the service's own time-out.
    if (result >= 0)
        result = sd_bus_message_append(call, "i", std::int32_t(-1));
    if (result < 0) {
        sd_bus_message_unref(call);
        return MakeError(std::string("cannot make the notification: ") + std::strerror(-result));
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // The time-out is in microseconds: the caller waits up to 5 seconds for the reply.
    result = sd_bus_call(state->bus, call, 5'000'000, &error, &reply);
    sd_bus_message_unref(call);
    if (result < 0) {
        // The text is copied out before the error that owns it is freed.
        std::string why = Reason(error, result);
        sd_bus_error_free(&error);
        return MakeError("the notification service refused the notification: " + why);
    }
    std::uint32_t id = 0;
    result = sd_bus_message_read(reply, "u", &id);
    sd_bus_message_unref(reply);
    if (result < 0)
        return MakeError("the notification service gave no notification id");
    // Without this entry Answer would discard the signals for the notification.
    state->shown.insert(id);
    return id;
}

}
