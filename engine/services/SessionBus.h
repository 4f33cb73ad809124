#pragma once

#include "engine/core/Result.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace Engine {

// One connection to the user's session bus (sd-bus), for the desktop services Kelvara uses: the
// notification service and the running application's own name. Not thread-safe: one thread owns
// a connection. The sd-bus header stays in the .cpp.
class SessionBus {
public:
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Connects to the session bus ($DBUS_SESSION_BUS_ADDRESS, else the user's bus).
    static Result<std::unique_ptr<SessionBus>> Connect();

    // Whether a well-known name (a running service) has an owner on the bus now.
    bool HasOwner(std::string_view name);
    // Calls a method whose arguments are all strings (none or more) on `name`'s object `path`,
    // waiting at most `limit` for the reply; its value is not read.
    Result<void> Call(std::string_view name, std::string_view path, std::string_view interface, std::string_view method,
        std::initializer_list<std::string_view> arguments = {}, std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Takes the well-known name `name` and serves `method` (no arguments, no reply value) of
    // `interface` at `path`, running `handler` on the thread that processes the bus. Fails when
    // another connection owns the name.
    Result<void> Serve(std::string_view name, std::string_view path, std::string_view interface, std::string_view method,
        std::function<void()> handler);

    // Processes what has arrived, then waits up to `limit` for more; returns early when
    // something arrived or Interrupt() was called. A broken connection is an error.
    Result<void> Wait(std::chrono::milliseconds limit);
    // Ends a Wait in progress on another thread; callable from any thread.
    void Interrupt();

    // The sd_bus* of this connection, for the services built on it (DesktopNotifications).
    void* Handle() const;

private:
    struct State;
    explicit SessionBus(std::unique_ptr<State> state);
    std::unique_ptr<State> state;
};

}
