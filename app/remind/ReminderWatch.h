#pragma once

#include <atomic>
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
    static std::unique_ptr<ReminderWatch> Start();
    // Ends the thread and waits for it.
    ~ReminderWatch();
    ReminderWatch(const ReminderWatch&) = delete;
    ReminderWatch& operator=(const ReminderWatch&) = delete;

private:
    ReminderWatch() = default;
    void Run();

    std::atomic<bool> stopping { false };
    std::shared_ptr<Engine::SessionBus> bus;
    std::thread thread;
};

}
