/*
 * Checks how long a window may sleep before its next frame is due. SecondsToNextFrame answers 0
 * when a frame is wanted at once, infinity when there is nothing to wait for but input, and a time
 * in between when something is scheduled. Frame requests, tweens, waiting routines, a focused
 * field's caret and pending HTTP requests can all shorten the wait. The tests set up one such
 * source, step the loop by hand and ask again after it changes or ends.
 */
#include "engine/scene/FrameRequest.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Time.h"
#include "engine/services/HttpClient.h"
#include "engine/services/Tweens.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/InputField.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Engine;

namespace {

constexpr float FRAME = 1.0f / 60;
// Infinity equals itself, so EXPECT_EQ can compare against it.
constexpr double NEVER = INFINITY;

// A clock that runs while `running` is set, as a training's clock does.
class Clock : public Component {
public:
    bool running = false;
    // A request covers one coming frame, so it is renewed on each update; clearing `running` is
    // enough to let the loop rest.
    void Update() override
    {
        if (running)
            FrameRequest::Next();
    }
};

class Waiter : public Component {
public:
    Routine WaitThenFinish(float seconds)
    {
        co_await WaitForSeconds { seconds };
        finished = true;
    }
    Routine EveryFrame()
    {
        for (;;)
            co_await WaitForEndOfFrame {};
    }
    bool finished = false;
};

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        EventSystem::Reset();
        Tweens::KillAll();
        Tweens::Update(0);
        // Steps one frame up front, so the tests begin with a loop that has already run.
        loop.Step(FRAME);
    }
    void TearDown() override
    {
        EventSystem::Reset();
        Tweens::KillAll();
        Tweens::Update(0);
    }

    // Declared before the loop that is built on it, so it is constructed first and destroyed last.
    Scene scene;
    FrameLoop loop { scene };
};

}

TEST_F(FrameLoopTest, NothingScheduledWaitsForInput)
{
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER);
    scene.CreateObject("Clock").AddComponent<Clock>();
    loop.Step(FRAME);
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER);
}

TEST_F(FrameLoopTest, ARunningClockAsksForEveryFrameUntilItStops)
{
    auto& clock = scene.CreateObject("Clock").AddComponent<Clock>();
    clock.running = true;
    loop.Step(FRAME);
    EXPECT_EQ(loop.SecondsToNextFrame(), 0);
    loop.Step(FRAME);
    EXPECT_EQ(loop.SecondsToNextFrame(), 0);
    clock.running = false;
    // Uses up the request made in the previous frame, and the stopped clock makes no new one.
    loop.Step(FRAME);
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER);
    // A request made between frames is met by the next frame itself.
    FrameRequest::Next();
    loop.Step(FRAME);
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER);
}

TEST_F(FrameLoopTest, TweensNeedFramesWhilePlayingAndWhileAnEndlessOneCanBeSeen)
{
    float value = 0, looping = 0;
    auto finite = Tweens::To(&value, 1.0f, 2.0f);
    loop.Step(FRAME);
    EXPECT_EQ(loop.SecondsToNextFrame(), 0);
    Tweens::Pause(&value);
    // The answer follows the tween's present state, so pausing counts without another step.
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER) << "a paused tween";
    Tweens::Resume(&value);
    EXPECT_EQ(loop.SecondsToNextFrame(), 0);
    // Even one whose target cannot be seen: it completes, and its completion may matter.
    finite->SetShown([] { return false; });
    EXPECT_EQ(loop.SecondsToNextFrame(), 0);
    Tweens::Kill(&value);
    loop.Step(FRAME);
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER);

    bool shown = false;
    // The predicate reads `shown` by reference each time it is asked, which is why flipping the
    // flag below changes the answer without a step.
    Tweens::To(&looping, 1.0f, 1.0f)->SetLoops(Tween::INFINITE_LOOPS, LoopType::Yoyo).SetShown([&] { return shown; });
    loop.Step(FRAME);
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER) << "an endless tween nobody sees";
    shown = true;
    EXPECT_EQ(loop.SecondsToNextFrame(), 0);
}

TEST_F(FrameLoopTest, AWaitingRoutineIsDueAtItsTime)
{
    auto& waiter = scene.CreateObject("Waiter").AddComponent<Waiter>();
    waiter.StartRoutine(waiter.WaitThenFinish(2.5f));
    // The routine's wait is known as soon as it is started, before any frame has run.
    EXPECT_NEAR(loop.SecondsToNextFrame(), 2.5, 1e-6);
    loop.Step(1.0f);
    EXPECT_NEAR(loop.SecondsToNextFrame(), 1.5, 1e-6);
    // A window that sleeps that long steps one frame of that length: the routine is due in it.
    loop.Step(float(loop.SecondsToNextFrame()));
    EXPECT_TRUE(waiter.finished);
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER);

    waiter.StartRoutine(waiter.EveryFrame());
    EXPECT_EQ(loop.SecondsToNextFrame(), 0) << "a routine that waits for the end of a frame";
}

TEST_F(FrameLoopTest, AFocusedFieldWakesForEachBlinkOfItsCaret)
{
    auto& field = scene.CreateObject("Field").AddComponent<InputField>();
    field.Focus();
    ASSERT_EQ(EventSystem::Focused(), &field);
    for (int i = 0; i < 4; ++i) {
        double wait = loop.SecondsToNextFrame();
        ASSERT_GT(wait, 0);
        ASSERT_LE(wait, InputField::CARET_SHOWN);
        bool before = InputField::CaretShown(Time::time);
        // The extra 0.1 ms carries the clock past the blink; rounding could otherwise leave it
        // just short, with the caret unchanged.
        loop.Step(float(wait + 1e-4));
        EXPECT_NE(InputField::CaretShown(Time::time), before) << "blink " << i;
    }
    field.EndEdit();
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER);
}

TEST_F(FrameLoopTest, PendingRequestsArePolledAtTheirOwnPace)
{
    HttpClient::Shared().Get("http://127.0.0.1:9/nothing.json");
    // As long as the request is pending, the loop wakes at the polling interval, whatever becomes
    // of the request.
    EXPECT_EQ(loop.SecondsToNextFrame(), FrameLoop::HTTP_POLL_SECONDS);
    // The client is shared, so a request left pending would shorten the waits measured by later
    // tests.
    HttpClient::Shared().CancelAll();
    EXPECT_EQ(loop.SecondsToNextFrame(), NEVER);
}
