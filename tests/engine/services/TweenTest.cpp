/*
 * Checks tweens by stepping Tweens::Update with chosen frame times and comparing the tweened
 * variable, the callbacks raised and the counts. Tweens keeps the running tweens for the whole
 * process, keyed by the address of their target, so the fixture kills them around each case. To,
 * Custom and Shake add a tween, and Update starts it, moves it on and raises its callbacks. The
 * last case samples the Easing curves directly.
 */
#include "engine/services/Easing.h"
#include "engine/services/Random.h"
#include "engine/services/Tweens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Engine;

namespace {

class TweenTest : public testing::Test {
protected:
    void SetUp() override
    {
        Tweens::KillAll();
        Tweens::Update(0.0f);
    }
    void TearDown() override
    {
        // The test body's locals are gone by now, and tweens still running point to them, so they
        // have to be killed before Update could step them.
        Tweens::KillAll();
        Tweens::Update(0.0f);
    }

    // Steps `frames` frames of `delta` seconds and records the value after each.
    std::vector<float> Run(int frames, float delta, const float& value)
    {
        // `value` is a reference to the tweened variable, so each push_back reads what the Update
        // before it has written.
        std::vector<float> seen;
        for (int i = 0; i < frames; ++i) {
            Tweens::Update(delta);
            seen.push_back(value);
        }
        return seen;
    }
};

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected)
{
    // Ends this helper on a mismatch, because the loop reads `expected` at the indices of
    // `actual`.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-4f) << "frame " << i;
}

TEST_F(TweenTest, TweensFromTheValueAtStartToTheTargetAndRaisesEachCallbackInTurn)
{
    float fill = 0.0f;
    std::vector<std::string> calls;
    auto tween = Tweens::To(&fill, 1.0f, 0.5f);
    // The text recorded by OnStart shows that the callback sees the value before the first step
    // moves it.
    tween->SetEase(Ease::Linear).OnStart([&] { calls.push_back("start " + std::to_string(fill)); }).OnStepComplete([&] {
                                                                                                       calls.push_back("step");
                                                                                                   })
        .OnComplete([&] { calls.push_back("complete"); });

    // The start value is read when the tween starts, not when it is made.
    fill = 0.5f;
    // From 0.5 to 1 in 0.5 s, each 0.1 s frame adds 0.1. The sixth frame falls after the end and
    // must change nothing and raise nothing, as the calls below confirm.
    ExpectNear(Run(6, 0.1f, fill), { 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0f });

    EXPECT_EQ(calls, (std::vector<std::string> { "start 0.500000", "step", "complete" }));
    EXPECT_TRUE(tween->IsComplete());
    EXPECT_FALSE(tween->IsActive());
    EXPECT_EQ(Tweens::Count(), 0);
}

TEST_F(TweenTest, LoopTypesRepeatCountTheirCyclesAndEndWhereTheyShould)
{
    struct Case {
        LoopType type;
        std::vector<float> values;
    };
    // Three cycles of 1 s from 0 to 1, sampled every 0.5 s. On a frame that ends exactly on a
    // cycle boundary a restarting tween already stands at the start of the next cycle.
    for (auto [type, values] : std::vector<Case> {
             { LoopType::Restart, { 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 1.0f, 1.0f } },
             { LoopType::Yoyo, { 0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 1.0f } },
             { LoopType::Incremental, { 0.5f, 1.0f, 1.5f, 2.0f, 2.5f, 3.0f, 3.0f } } }) {
        SCOPED_TRACE(int(type));
        float value = 0.0f;
        int steps = 0;
        int completes = 0;
        Tweens::To(&value, 1.0f, 1.0f)->SetLoops(3, type).SetEase(Ease::Linear).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });

        // Seven frames make 3.5 s, so the last one comes after the 3 s of the three cycles and
        // must leave the end value alone.
        ExpectNear(Run(7, 0.5f, value), values);
        // The last cycle raises its step too, beside the one complete.
        EXPECT_EQ(steps, 3);
        EXPECT_EQ(completes, 1);
    }
}

TEST_F(TweenTest, EndlessLoopNeverCompletes)
{
    float value = 0.0f;
    int steps = 0;
    bool completed = false;
    auto tween = Tweens::To(&value, 1.0f, 1.0f);
    tween->SetLoops(Tween::INFINITE_LOOPS, LoopType::Yoyo).OnStepComplete([&] { ++steps; }).OnComplete([&] { completed = true; });

    Run(100, 0.1f, value);
    // 100 frames of 0.1 s cover ten cycles of 1 s.
    EXPECT_EQ(steps, 10);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(tween->IsActive());

    // One long frame walks through the cycles it covers, each raising its step.
    Tweens::Update(25.0f);
    // 25 s more in a single frame add 25 steps to the 10 before.
    EXPECT_EQ(steps, 35);
    EXPECT_FALSE(completed);
}

// An endless loop that restarts or goes on has no end to ease towards: it runs at one speed.
// Everything else eases out unless told otherwise, and a set ease always wins.
TEST_F(TweenTest, OnlyEndlessRestartAndIncrementalLoopsDefaultToLinear)
{
    struct Case {
        int loops;
        LoopType type;
        Ease expected;
    };
    for (auto [loops, type, expected] : std::vector<Case> {
             { 1, LoopType::Restart, Tween::DEFAULT_EASE },
             { 3, LoopType::Restart, Tween::DEFAULT_EASE },
             { 3, LoopType::Incremental, Tween::DEFAULT_EASE },
             { Tween::INFINITE_LOOPS, LoopType::Yoyo, Tween::DEFAULT_EASE },
             { Tween::INFINITE_LOOPS, LoopType::Restart, Ease::Linear },
             { Tween::INFINITE_LOOPS, LoopType::Incremental, Ease::Linear } }) {
        SCOPED_TRACE(std::to_string(loops) + " loops of type " + std::to_string(int(type)));
        float value = 0.0f;
        auto tween = Tweens::To(&value, 1.0f, 1.0f);
        tween->SetLoops(loops, type);
        // The default is already settled by the loop settings here, before the first frame.
        EXPECT_EQ(tween->GetEase(), expected);
        // Halfway through the second cycle (on its way back for a yoyo): the eased share of the
        // cycle, on top of the first for an incremental loop.
        Run(15, 0.1f, value);
        // 15 frames of 0.1 s stand at 1.5 cycles, so the share within the second cycle is 0.5.
        float share = Easing::Evaluate(expected, 0.5f);
        // The default ease gives 0.75 at 0.5, so three incremental loops stand at 1.75 and endless
        // linear ones at 1.5. A yoyo is expected at 0.75, not 0.25, as it runs back along the same
        // curve.
        float at = type == LoopType::Incremental ? 1.0f + share : share;
        // A single loop ended after 1 s and rests on its target.
        EXPECT_NEAR(value, loops == 1 ? 1.0f : at, 1e-4f);
        tween->SetEase(Ease::InQuad);
        EXPECT_EQ(tween->GetEase(), Ease::InQuad);
        // `value` goes out of scope with this round, while all but the single loop are still
        // running on it.
        Tweens::KillAll();
    }
}

TEST_F(TweenTest, LongFrameCompletesEveryCycleAndLandsOnTheEndValue)
{
    float value = 0.0f;
    int steps = 0;
    int completes = 0;
    Tweens::To(&value, 4.0f, 0.3f)->SetLoops(5, LoopType::Incremental).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });

    // 60 s is far beyond the 1.5 s of all five cycles. Each one adds 4, so the value has to be
    // exactly 20, with no overshoot.
    Tweens::Update(60.0f);
    EXPECT_EQ(value, 20.0f);
    EXPECT_EQ(steps, 5);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheFirstFrame)
{
    float value = 0.25f;
    bool completed = false;
    // With no duration there is no share of a cycle to work out, so the first frame has to land on
    // the target and complete.
    Tweens::To(&value, 1.0f, 0.0f)->OnComplete([&] { completed = true; });
    Tweens::Update(0.016f);
    EXPECT_EQ(value, 1.0f);
    EXPECT_TRUE(completed);
}

TEST_F(TweenTest, PauseAndResumeActOnEveryTweenOfTheTargetOnly)
{
    float image = 0.0f;
    float other = 0.0f;
    // In this form the tween reads and writes through the two functions, and the pointer serves to
    // find it by target.
    Tweens::To(
        &image, [&] { return image; }, [&](float v) { image = v; }, 1.0f, 1.0f)
        ->SetEase(Ease::Linear);
    // Does nothing to the value. It is a second tween on the same target, so that Pause and Resume
    // have two to count.
    auto second = Tweens::Custom(&image, 1.0f, [](float) {});
    Tweens::To(&other, 1.0f, 1.0f)->SetEase(Ease::Linear);

    Tweens::Update(0.25f);
    EXPECT_EQ(Tweens::Pause(&image), 2);
    EXPECT_FALSE(Tweens::IsTweening(&image));
    // Only `other` moves in this frame: it reaches 0.5 while `image` stays at 0.25.
    Tweens::Update(0.25f);
    EXPECT_NEAR(image, 0.25f, 1e-5f);
    EXPECT_NEAR(other, 0.5f, 1e-5f);
    EXPECT_TRUE(second->IsPaused());

    // A second pause is harmless, and resuming continues where it stood.
    Tweens::Pause(&image);
    EXPECT_EQ(Tweens::Resume(&image), 2);
    Tweens::Update(0.25f);
    // 0.25 before the pause and 0.25 after it; the paused time is not made up.
    EXPECT_NEAR(image, 0.5f, 1e-5f);
    EXPECT_EQ(Tweens::Count(&image), 2);
}

TEST_F(TweenTest, TweenPausedBeforeItsFirstFrameStartsOnlyWhenResumed)
{
    float value = 0.0f;
    int starts = 0;
    Tweens::To(&value, 1.0f, 1.0f)->OnStart([&] { ++starts; });
    // Paused before any Update, so the tween has not started, and OnStart must wait for the first
    // frame it takes part in.
    Tweens::Pause(&value);
    Tweens::Update(0.5f);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(value, 0.0f);

    Tweens::Resume(&value);
    Tweens::Update(0.5f);
    EXPECT_EQ(starts, 1);
    EXPECT_GT(value, 0.0f);
}

TEST_F(TweenTest, KilledTweensStopWithoutFurtherCallbacks)
{
    float value = 0.0f;
    int updates = 0;
    bool completed = false;
    auto tween = Tweens::To(&value, 1.0f, 1.0f);
    tween->OnUpdate([&] { ++updates; }).OnComplete([&] { completed = true; });
    Tweens::Update(0.5f);
    float stopped = value;

    EXPECT_EQ(Tweens::Kill(&value), 1);
    Run(10, 0.5f, value);
    EXPECT_EQ(value, stopped);
    // Only the single frame before the kill counts; the ten after it raise nothing.
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(completed);
    EXPECT_EQ(Tweens::Count(&value), 0);

    // Killing from a callback ends the tween at once as well.
    int steps = 0;
    auto endless = Tweens::To(&value, 2.0f, 0.1f);
    endless->SetLoops(Tween::INFINITE_LOOPS).OnStepComplete([&] {
        ++steps;
        endless->Kill();
    });
    // 1 s would cover ten cycles of 0.1 s. The kill in the first step must end the walk through
    // them, leaving one step.
    Tweens::Update(1.0f);
    EXPECT_EQ(steps, 1);
    EXPECT_FALSE(endless->IsActive());
}

TEST_F(TweenTest, LinkedTweenEndsSilentlyWhenItsOwnerIsGone)
{
    float value = 0.0f;
    auto owner = std::make_shared<int>(0);
    // The link must not keep the owner alive, or the reset below would not end the tween.
    Tweens::To(&value, 1.0f, 1.0f)->SetLink(owner);
    Tweens::Update(0.5f);
    float stopped = value;

    owner.reset();
    // The tween stops counting as soon as the owner is gone, with no Update in between.
    EXPECT_EQ(Tweens::Count(&value), 0);
    Tweens::Update(0.5f);
    EXPECT_EQ(value, stopped);
}

TEST_F(TweenTest, TweenStartedFromACallbackBeginsOnTheNextFrame)
{
    float value = 0.0f;
    std::shared_ptr<Tween> next;
    // The new tween is added while Update is still at work, and on the same target as the one that
    // is completing.
    Tweens::To(&value, 1.0f, 0.5f)->OnComplete([&] { next = Tweens::To(&value, 0.0f, 0.5f); });

    Tweens::Update(0.5f);
    ASSERT_TRUE(next);
    // The frame that created it must not step it too, so the value stays at 1 until the next
    // Update.
    EXPECT_FALSE(next->IsStarted());
    EXPECT_EQ(value, 1.0f);
    Tweens::Update(0.5f);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(TweenTest, VectorValuesTweenComponentWise)
{
    // Holds just what a tweened value type needs here: sum, difference and scaling by a float.
    struct Size {
        float x, y;
        Size operator+(Size o) const { return { x + o.x, y + o.y }; }
        Size operator-(Size o) const { return { x - o.x, y - o.y }; }
        Size operator*(float f) const { return { x * f, y * f }; }
    };
    Size size { 100.0f, 50.0f };
    Tweens::To(
        &size, [&] { return size; }, [&](Size next) { size = next; }, Size { 200.0f, 0.0f }, 1.0f)
        ->SetEase(Ease::Linear);

    Tweens::Update(0.25f);
    // A quarter of the way: 100 + 0.25 * (200 - 100) = 125, and 50 + 0.25 * (0 - 50) = 37.5.
    EXPECT_NEAR(size.x, 125.0f, 1e-3f);
    EXPECT_NEAR(size.y, 37.5f, 1e-3f);
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndReturnsToWhereItStarted)
{
    // A fixed seed gives the same shake on every run, so the check for a visible movement cannot
    // fail by chance.
    Random::Seed(5);
    Tweens::Float3 position { 10.0f, 20.0f, 30.0f };
    Tweens::Shake(
        &position, [&] { return position; }, [&](Tweens::Float3 next) { position = next; }, 1.0f, { 4.0f, 2.0f, 0.0f }, 10, 90.0f);

    float largest = 0.0f;
    // 59 frames of 1/60 s stay just short of the 1 s duration, so each sample is taken while the
    // shake still runs.
    for (int frame = 0; frame < 59; ++frame) {
        Tweens::Update(1.0f / 60.0f);
        float dx = position[0] - 10.0f;
        float dy = position[1] - 20.0f;
        ASSERT_LE(std::abs(dx), 4.0f + 1e-4f);
        ASSERT_LE(std::abs(dy), 2.0f + 1e-4f);
        // The third axis has a strength of 0 and must not move at all, hence the exact comparison.
        ASSERT_EQ(position[2], 30.0f);
        // Each axis is divided by its own strength, so that 4 on the first and 2 on the second
        // both count as a full swing of 1.
        largest = std::max(largest, std::hypot(dx / 4.0f, dy / 2.0f));
    }
    EXPECT_GT(largest, 0.5f) << "the shake hardly moved";

    Tweens::Update(1.0f);
    // Compared exactly: the end must restore the start position, with no remainder from the
    // offsets.
    EXPECT_EQ(position, (Tweens::Float3 { 10.0f, 20.0f, 30.0f }));
}

TEST(EasingTest, EveryCurveRunsFromZeroToOneWithoutTurningBack)
{
    for (Ease ease : { Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad, Ease::InOutQuad,
             Ease::InCubic, Ease::OutCubic, Ease::InOutCubic }) {
        SCOPED_TRACE(int(ease));
        EXPECT_NEAR(Easing::Evaluate(ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(Easing::Evaluate(ease, 1.0f), 1.0f, 1e-6f);
        // Input outside 0 to 1 is clamped, so a time before the start or past the end gives the
        // end values of the curve.
        EXPECT_EQ(Easing::Evaluate(ease, -1.0f), Easing::Evaluate(ease, 0.0f));
        EXPECT_EQ(Easing::Evaluate(ease, 2.0f), Easing::Evaluate(ease, 1.0f));
        float previous = 0.0f;
        for (int i = 1; i <= 100; ++i) {
            float value = Easing::Evaluate(ease, float(i) / 100.0f);
            // The small allowance is for rounding between neighbouring samples; a real step back
            // would exceed it.
            ASSERT_GE(value, previous - 1e-6f);
            previous = value;
        }
    }
    EXPECT_NEAR(Easing::Evaluate(Ease::InOutSine, 0.5f), 0.5f, 1e-6f);
    // The sine curve is (1 - cos(pi * t)) / 2, which at 0.25 is (1 - 0.7071068) / 2 = 0.1464466.
    EXPECT_NEAR(Easing::Evaluate(Ease::InOutSine, 0.25f), 0.1464466f, 1e-5f);
    // Easing out is past the middle at half time: 1 - (1 - 0.5)^2 = 0.75.
    EXPECT_NEAR(Easing::Evaluate(Tween::DEFAULT_EASE, 0.5f), 0.75f, 1e-6f);
}

}
