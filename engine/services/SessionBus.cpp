/*
 * Wraps one sd-bus connection for blocking calls, for serving one method and for a wait that
 * another thread can cut short. Connect builds the State, which owns the bus, the served slot and
 * an eventfd. Serve only registers the object and the name; its handler runs when messages are
 * processed, as in Wait. Interrupt writes to the eventfd, which Wait polls beside the bus socket.
 */
#include "engine/services/SessionBus.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <poll.h>
#include <time.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Engine {

namespace {

// sd-bus returns errors as negative errno values, so the sign is turned before strerror.
std::string Reason(int negativeErrno) { return std::strerror(-negativeErrno); }

std::string Reason(const sd_bus_error& error, int result)
{
    if (error.message)
        return error.message;
    return Reason(result);
}

}

// The callback registered by Serve keeps a raw pointer to this object, so it must stay at one
// address while the slot exists; the unique_ptr in SessionBus ensures that.
struct SessionBus::State {
    sd_bus* bus = nullptr;
    sd_bus_slot* served = nullptr;
    int interrupt = -1;
    std::function<void()> handler;
    std::string interface;
    std::string method;

    // The slot goes before the bus, so the callback is unregistered while the connection still
    // exists. Closing the bus flushes messages that are still queued for sending.
    ~State()
    {
        if (served)
            sd_bus_slot_unref(served);
        if (bus)
            sd_bus_flush_close_unref(bus);
        if (interrupt >= 0)
            ::close(interrupt);
    }
};

SessionBus::SessionBus(std::unique_ptr<State> state)
    : state(std::move(state)) { }

SessionBus::~SessionBus() = default;

Result<std::unique_ptr<SessionBus>> SessionBus::Connect()
{
    auto state = std::make_unique<State>();
    if (int result = sd_bus_open_user(&state->bus); result < 0) {
        // Null again, so that ~State has no connection to close.
        state->bus = nullptr;
        return MakeError("no session bus: " + Reason(result));
    }
    state->interrupt = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (state->interrupt < 0)
        return MakeError(std::string("cannot wait on the session bus: ") + std::strerror(errno));
    return std::unique_ptr<SessionBus>(new SessionBus(std::move(state)));
}

bool SessionBus::HasOwner(std::string_view name)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // sd-bus takes C strings, and a string_view need not end in a null character.
    std::string owned(name);
    int result = sd_bus_call_method(state->bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", &error, &reply, "s", owned.c_str());
    // sd-bus stores a "b" value as an int, not a bool. It stays 0 when the call fails, so an error
    // reads as "no owner".
    int has = 0;
    if (result >= 0)
        sd_bus_message_read(reply, "b", &has);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return has != 0;
}

Result<void> SessionBus::Call(std::string_view name, std::string_view path, std::string_view interface, std::string_view method,
    std::initializer_list<std::string_view> arguments, std::chrono::milliseconds limit)
{
    std::string n(name), p(path), i(interface), m(method);
    sd_bus_message* call = nullptr;
    int made = sd_bus_message_new_method_call(state->bus, &call, n.c_str(), p.c_str(), i.c_str(), m.c_str());
    // The first failure stays in `made` and stops the appending; the check after the loop covers
    // both creating the message and filling it.
    for (std::string_view argument : arguments) {
        if (made < 0)
            break;
        std::string text(argument);
        made = sd_bus_message_append_basic(call, 's', text.c_str());
    }
    if (made < 0) {
        sd_bus_message_unref(call);
        return MakeError("cannot call " + n + " " + m + ": " + Reason(made));
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // sd-bus counts in microseconds: the default 5 seconds become 5000 ms, then 5000000.
    int result = sd_bus_call(state->bus, call, std::uint64_t(limit.count()) * 1000, &error, nullptr);
    sd_bus_message_unref(call);
    // Copied before sd_bus_error_free releases the message text.
    std::string why = result < 0 ? Reason(error, result) : "";
    sd_bus_error_free(&error);
    if (result < 0)
        return MakeError(n + " " + m + " failed: " + why);
    return {};
}

Result<void> SessionBus::Serve(std::string_view name, std::string_view path, std::string_view interface, std::string_view method,
    std::function<void()> handler)
{
    // The handler and both names are set before the object is registered, because onCall reads
    // them through State.
    state->handler = std::move(handler);
    state->method = method;
    state->interface = interface;
    std::string p(path);
    auto onCall = [](sd_bus_message* message, void* data, sd_bus_error*) -> int {
        auto* self = static_cast<State*>(data);
        // Returning 0 tells sd-bus that the message was not handled here, so it can go on to its
        // own answer.
        if (!sd_bus_message_is_method_call(message, self->interface.c_str(), self->method.c_str()))
            return 0;
        if (self->handler)
            self->handler();
        return sd_bus_reply_method_return(message, "");
    };
    // Any peer of the user's session may call it: the handler only does what a click on the
    // application's own notification does.
    if (int result = sd_bus_add_object(state->bus, &state->served, p.c_str(), onCall, state.get()); result < 0)
        return MakeError("cannot serve " + p + ": " + Reason(result));
    std::string n(name);
    // Without flags the request neither queues for a taken name nor replaces its owner; it fails.
    // The object is registered first, so it is in place once the name is visible.
    if (int result = sd_bus_request_name(state->bus, n.c_str(), 0); result < 0)
        return MakeError("cannot take the name " + n + " on the session bus: " + Reason(result));
    return {};
}

Result<void> SessionBus::Wait(std::chrono::milliseconds limit)
{
    // What arrived while a call waited for its reply is queued already: handled without waiting.
    bool handled = false;
    for (;;) {
        // One call handles at most one message; a positive result means there may be more, 0 that
        // nothing is left.
        int result = sd_bus_process(state->bus, nullptr);
        if (result < 0)
            return MakeError("the session bus connection broke: " + Reason(result));
        if (result == 0)
            break;
        handled = true;
    }
    if (handled)
        return {};
    pollfd fds[2] = {};
    fds[0].fd = sd_bus_get_fd(state->bus);
    fds[0].events = short(sd_bus_get_events(state->bus));
    fds[1].fd = state->interrupt;
    fds[1].events = POLLIN;
    std::uint64_t busTimeout = 0;
    long long wait = limit.count();
    // The bus timeout is an absolute CLOCK_MONOTONIC time in microseconds, and UINT64_MAX means
    // none. It must be turned into a remaining time for poll.
    if (sd_bus_get_timeout(state->bus, &busTimeout) > 0 && busTimeout != UINT64_MAX) {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t nowUs = std::uint64_t(now.tv_sec) * 1'000'000 + std::uint64_t(now.tv_nsec) / 1000;
        // Rounded up, so that poll does not wake just before the deadline: 1500 us left gives 2
        // ms.
        long long busWait = busTimeout > nowUs ? (long long)((busTimeout - nowUs + 999) / 1000) : 0;
        wait = std::min(wait, busWait);
    }
    // A negative timeout would make poll wait forever, so it becomes 0; the upper bound keeps the
    // value within int. A signal just ends the wait early.
    if (::poll(fds, 2, int(std::max(0LL, std::min(wait, 1LL << 30)))) < 0 && errno != EINTR)
        return MakeError(std::string("cannot wait on the session bus: ") + std::strerror(errno));
    // Reading resets the counter, so several interrupts make one wake. Left unread, it would end
    // every later poll at once.
    if (fds[1].revents & POLLIN) {
        std::uint64_t drained = 0;
        [[maybe_unused]] auto read = ::read(state->interrupt, &drained, sizeof drained);
    }
    for (;;) {
        int result = sd_bus_process(state->bus, nullptr);
        if (result < 0)
            return MakeError("the session bus connection broke: " + Reason(result));
        if (result == 0)
            break;
    }
    return {};
}

void SessionBus::Interrupt()
{
    // Touches only the eventfd, not the bus, which belongs to another thread. The count persists,
    // so an interrupt sent before the poll begins still ends it.
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(state->interrupt, &one, sizeof one);
}

void* SessionBus::Handle() const { return state->bus; }

}
