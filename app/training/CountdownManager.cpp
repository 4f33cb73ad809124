/*
 * Advances a clock by the frame time and writes it as minutes and seconds. Update passes the new
 * value to updateTime and then to Show, which goes through Format, Split and Text; UpdateTime
 * enters at Text directly and leaves the running value alone. Initialize sets the value but does
 * not start the clock.
 */
#include "app/training/CountdownManager.h"

#include "engine/scene/Fields.h"
#include "engine/scene/FrameRequest.h"
#include "engine/scene/Time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Core {

namespace {

// Rounds to the nearest integer, ties to the even one (2.5 gives 2, 3.5 gives 4).
double RoundHalfEven(double value)
{
    // std::round takes ties away from zero, so 2.5 first gives 3. A tie is redone on half the
    // value, 1.25, which rounds to 1 and doubles to 2.
    double rounded = std::round(value);
    if (std::abs(value - std::trunc(value)) == 0.5)
        rounded = 2.0 * std::round(value / 2.0);
    return rounded;
}

struct Clock {
    long long minutes;
    long long seconds;
};

Clock Split(float time)
{
    // Far past any clock's range; also keeps the conversions below defined.
    if (!std::isfinite(time) || std::abs(time) > 1e12f)
        return { 0, 0 };
    Clock clock { static_cast<long long>(std::floor(time / 60.0f)), static_cast<long long>(RoundHalfEven(std::fmod(time, 60.0f))) };
    // 119.7 splits into 1 minute and 59.7 seconds, which round to 60; the carry turns that into
    // 2:00.
    if (clock.seconds == 60) {
        ++clock.minutes;
        clock.seconds = 0;
    }
    return clock;
}

std::string Text(long long minutes, long long seconds)
{
    char buffer[48];
    // Each part is clamped on its own, and seconds are not carried here: 1 and 75 give 01:75.
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", std::max(0LL, minutes), std::max(0LL, seconds));
    return buffer;
}

}

void CountdownManager::Describe(Engine::Fields<CountdownManager>& f)
{
    f.Field("updateTime", &CountdownManager::updateTime)
        .Field("timer", &CountdownManager::timer)
        .Field("inverse", &CountdownManager::inverse)
        .Operation("Initialize", &CountdownManager::Initialize)
        .Operation("Run", &CountdownManager::Run)
        .Operation("Pause", &CountdownManager::Pause);
}

void CountdownManager::Initialize(float duration)
{
    amountTime = duration;
    Show(amountTime);
}

void CountdownManager::UpdateTime(int minutes, int seconds)
{
    if (timer)
        timer->SetText(Text(minutes, seconds));
}

void CountdownManager::Update()
{
    if (!isRunning)
        return;
    // A running clock needs every frame: a window sleeps while nothing asks for one.
    Engine::FrameRequest::Next();
    amountTime += inverse ? -Engine::Time::deltaTime : Engine::Time::deltaTime;
    if (updateTime.HasSubscribers())
        updateTime.Invoke(amountTime);
    // Reads the field again, so a value set by a subscriber shows in the same frame.
    Show(amountTime);
}

std::string CountdownManager::Format(float time)
{
    Clock clock = Split(time);
    return Text(clock.minutes, clock.seconds);
}

void CountdownManager::Show(float time)
{
    if (timer)
        timer->SetText(Format(time));
}

}
