#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace Engine {
class SessionBus;
}

namespace Reminders {

// The running application's reminders: a thread named "reminders" that owns the application's
// name on the session bus (so that `kelvara remind` leaves the reminders to it, and a click on
// a reminder brings this window forward), wakes at every minute, and at a reminder time that is
// on shows the notification when today's checklist is not complete. Today's count and the texts
// are taken on the frame thread. Without a session bus it logs one line and does nothing.
class ReminderWatch {
public:
    struct Options {
        // The local moment in ticks; DateTime::Now() when empty.
        std::function<std::int64_t()> now;
        // How often the times are looked at; zero: at every whole minute of `now`.
        std::chrono::milliseconds period { 0 };
    };

    // None when there is no session bus (logged).
    static std::unique_ptr<ReminderWatch> Start(Options options);
    // With the real clock, at every whole minute.
    static std::unique_ptr<ReminderWatch> Start();
    // Ends the thread and waits for it.
    ~ReminderWatch();
    ReminderWatch(const ReminderWatch&) = delete;
    ReminderWatch& operator=(const ReminderWatch&) = delete;

private:
    ReminderWatch() = default;
    void Run();

    Options options;
    std::int64_t startedAt = 0;
    std::atomic<bool> stopping { false };
    std::shared_ptr<Engine::SessionBus> bus;
    std::thread thread;
};

}
