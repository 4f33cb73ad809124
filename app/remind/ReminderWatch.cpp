/*
 * Shows the reminders of a running application from a thread of its own. Start connects to the
 * session bus, serves the application's name there and starts the thread; Run then sleeps on the
 * bus, checks the stored times against the span since its last look, and shows a notification when
 * one was crossed. Work on the profile or the window is posted to the frame thread. The destructor
 * stops and joins the thread, so the object outlives it.
 */
#include "app/remind/ReminderWatch.h"

#include "app/remind/AppBus.h"
#include "app/remind/ReminderMessage.h"
#include "app/remind/ReminderTimes.h"
#include "app/remind/TodayTrainings.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/DateTime.h"
#include "engine/services/DesktopNotifications.h"
#include "engine/services/Device.h"
#include "engine/services/SessionBus.h"

#include <chrono>
#include <future>
#include <optional>

#include <pthread.h>

namespace Reminders {

namespace {

using Engine::DateTime;

// The notification for now, made on the frame thread (the profile and the texts live there), or
// none when today is done, the frame thread does not answer soon, or the watch is ending.
std::optional<Engine::DesktopNotifications::Notification> TodayReminder(std::int64_t now, const std::atomic<bool>& stopping)
{
    // Shared with the posted task, which may run after this function has given up; it then still
    // has a promise to set.
    auto answer = std::make_shared<std::promise<std::optional<Engine::DesktopNotifications::Notification>>>();
    auto future = answer->get_future();
    Engine::MainThread::Post([answer, now] {
        int left = TodayTrainings::Left(&*Controller::Save::SaveUserController::Model, now);
        if (left == 0)
            answer->set_value(std::nullopt);
        else
            answer->set_value(ReminderMessage::Make(left));
    });
    // A hundred waits of 100 ms make ten seconds at most. The short slices let the stop flag end
    // the wait early, which matters if the frame thread is itself joining this one and cannot
    // answer.
    for (int waited = 0; waited < 100; ++waited) {
        if (stopping)
            return std::nullopt;
        if (future.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
            return future.get();
    }
    return std::nullopt;
}

}

std::unique_ptr<ReminderWatch> ReminderWatch::Start() { return Start(Options {}); }

std::unique_ptr<ReminderWatch> ReminderWatch::Start(Options options)
{
    auto connected = Engine::SessionBus::Connect();
    if (!connected) {
        Engine::Log::Info("reminders are not shown while Kelvara runs: " + connected.GetError().message);
        return nullptr;
    }
    std::unique_ptr<ReminderWatch> watch(new ReminderWatch());
    if (!options.now)
        options.now = [] { return DateTime::Now(); };
    watch->options = std::move(options);
    // Times are counted from now, not from whenever the thread gets to run.
    watch->startedAt = watch->options.now();
    watch->bus = std::move(*connected);
    auto raise = [] { Engine::MainThread::Post([] { Engine::Device::RaiseWindow(); }); };
    if (auto served = watch->bus->Serve(AppBus::NAME, AppBus::PATH, AppBus::INTERFACE, AppBus::ACTIVATE, raise); !served)
        Engine::Log::Warning(served.GetError().message);
    // Started last, because Run reads options, startedAt and bus without a lock.
    watch->thread = std::thread([self = watch.get()] { self->Run(); });
    return watch;
}

ReminderWatch::~ReminderWatch()
{
    // Set before the interrupt, so that the woken thread finds the flag when it looks.
    stopping = true;
    if (bus)
        bus->Interrupt();
    if (thread.joinable())
        thread.join();
}

void ReminderWatch::Run()
{
    pthread_setname_np(pthread_self(), "reminders");
    Engine::DesktopNotifications notifications(*bus);
    notifications.onAnswer = [](std::uint32_t, Engine::DesktopNotifications::Answer answer) {
        if (answer == Engine::DesktopNotifications::Answer::Clicked)
            Engine::MainThread::Post([] { Engine::Device::RaiseWindow(); });
    };
    std::int64_t last = startedAt;
    while (!stopping) {
        // Woken at the next whole minute: a reminder is due on its minute.
        std::int64_t now = options.now();
        // At 09:29:40 the remainder is 40 seconds and 20 are left to wait. The added millisecond
        // makes up for the division rounding down, which could end the wait just short of the
        // minute.
        auto untilMinute = DateTime::TICKS_PER_MINUTE - (now - DateTime::Date(now)) % DateTime::TICKS_PER_MINUTE;
        auto wait = options.period.count() > 0 ? options.period : std::chrono::milliseconds(untilMinute / DateTime::TICKS_PER_MILLISECOND + 1);
        if (auto waited = bus->Wait(wait); !waited) {
            Engine::Log::Warning("reminders stop: " + waited.GetError().message);
            return;
        }
        if (stopping)
            return;
        now = options.now();
        // Loaded anew at each look, so changed times count without telling this thread. A late
        // wake still finds a time it slept past, and several times in one span give a single
        // notification.
        if (!ReminderTimes::Load().Crossed(last, now)) {
            last = now;
            continue;
        }
        // Moved on before the slow part: this span is not tried again, and a time that passes
        // meanwhile falls in the next one.
        last = now;
        auto reminder = TodayReminder(now, stopping);
        if (!reminder)
            continue;
        if (auto shown = notifications.Show(*reminder); !shown)
            Engine::Log::Warning("the reminder is not shown: " + shown.GetError().message);
        else
            Engine::Log::Info("reminded of today's training");
    }
}

}
