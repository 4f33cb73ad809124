/*
 * Loads small scenes from JSON, plays their animation components and advances time by hand, 0.1 s
 * a frame, to compare values, events and states at known moments. Scale, Rotation, SizeDelta and
 * FillAmount are followed through their loops, pauses and completion, and Fader through its change
 * of alpha and flags. The tweens live in a registry shared by the whole process, so the fixture
 * empties it around each test.
 */
#include "app/shell/Fader.h"
#include "app/shell/FillAmount.h"
#include "app/shell/Rotation.h"
#include "app/shell/Scale.h"
#include "app/shell/SizeDelta.h"
#include "engine/services/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "tests/shell/ShellTestScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Animation::FillAmount;

namespace {

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Tweens::KillAll(); }
    // Runs before the fixture's members are destroyed, so no tween is left pointing into a scene
    // that is gone.
    void TearDown() override { Engine::Tweens::KillAll(); }

    // Counts the events of an animation as they arrive.
    struct Counts {
        int starts = 0, steps = 0, completes = 0;
    };
    // Has to be called before the animation plays, or its start is missed. The handlers keep a
    // reference to the returned counts for as long as the animation lives.
    Counts& Watch(Animation::Animation& animation)
    {
        // A deque keeps references to its elements valid when it grows at the end; in a vector a
        // second call could leave the first handlers dangling.
        auto& counts = counted.emplace_back();
        animation.onStart += [&counts] { ++counts.starts; };
        animation.onStepComplete += [&counts] { ++counts.steps; };
        animation.onComplete += [&counts] { ++counts.completes; };
        return counts;
    }

    // Declared before the scene and so destroyed after it, which keeps the counts alive as long as
    // the handlers that refer to them.
    std::deque<Counts> counted;
    ShellTestScene test;
};

TEST_F(AnimationTest, ThreeYoyoLoopsGoThereBackAndThereWithThreeStepsAndOneCompletion)
{
    test.Load(R"({"name": "Badge", "components": {"Scale": {"scale": 2, "duration": 1, "loopCount": 3, "loopType": 1}}})");
    auto& scale = test.Get<Animation::Scale>("Badge");
    auto& counts = Watch(scale);
    scale.Play();
    std::vector<float> ends;
    // Ten frames make one loop of 1 s, so the scale is sampled at each turning point: up to 2,
    // back to 1, up to 2 again.
    for (int second = 0; second < 3; ++second) {
        for (int i = 0; i < 10; ++i)
            test.Step();
        ends.push_back(scale.Object().transform.localScale.x);
    }
    // One spare frame, in case thirty steps of 0.1 s add up to slightly less than 3 s.
    test.Step();
    EXPECT_NEAR(ends[0], 2, 1e-4);
    EXPECT_NEAR(ends[1], 1, 1e-4);
    EXPECT_NEAR(ends[2], 2, 1e-4);
    EXPECT_EQ(counts.starts, 1);
    EXPECT_EQ(counts.steps, 3);
    EXPECT_EQ(counts.completes, 1);
}

TEST_F(AnimationTest, EndlessLoopsNeverCompleteAndStopPausesEveryTweenOfTheTarget)
{
    test.Load(R"({"name": "Spinner", "components": {"Rotation": {"runOnAwake": true, "duration": 0.5}, "Scale": {"scale": 1.2, "duration": 0.5}}})");
    auto& rotation = test.Get<Animation::Rotation>("Spinner");
    auto& counts = Watch(rotation);
    test.Get<Animation::Scale>("Spinner").Play();
    for (int i = 0; i < 100; ++i)
        test.Step();
    // A hundred frames are 10 s, which holds 20 cycles of 0.5 s.
    EXPECT_EQ(counts.steps, 20);
    EXPECT_EQ(counts.completes, 0);
    auto* target = &rotation.Object().transform;
    // Rotation and Scale both animate this transform, so stopping the rotation below has to pause
    // the scale's tween too.
    EXPECT_EQ(Engine::Tweens::Count(target), 2);
    rotation.Stop();
    EXPECT_FALSE(Engine::Tweens::IsTweening(target));
    float angle = target->localRotation;
    test.Step();
    // Exact equality is meant: a paused tween must not write to the angle at all.
    EXPECT_EQ(target->localRotation, angle);
}

// The advert's spinner: an endless restart loop of one turn every 2 s keeps one speed, also
// over the seam where a cycle ends and the next begins.
TEST_F(AnimationTest, AnEndlessRotationTurnsAtOneSpeedAcrossTheEndOfACycle)
{
    test.Load(R"({"name": "Spinner", "components": {"Rotation": {"runOnAwake": true, "duration": 2, "loopCount": -1, "loopType": 0}}})");
    auto& transform = test.Get<Animation::Rotation>("Spinner").Object().transform;
    test.Step();
    float previous = transform.localRotation;
    // Frames of 0.1 s from the middle of the first turn to the middle of the second.
    for (int frame = 1; frame < 20; ++frame)
        test.Step();
    // Twenty frames have passed, so the measured ones run from 2.0 s to 3.0 s and begin at the
    // seam.
    for (int frame = 0; frame < 10; ++frame) {
        previous = transform.localRotation;
        test.Step();
        // Adding 360 before the remainder handles an angle that wraps: from 350 to 8 gives -342,
        // then 18. One turn in 20 frames is 18 degrees a frame, and turning the other way would
        // give 342 and fail.
        float turned = std::fmod(transform.localRotation - previous + 360.0f, 360.0f);
        EXPECT_NEAR(turned, 18.0f, 1e-2f) << "at " << (frame + 21) * 0.1f << " s";
    }
}

// Under stretched anchors the size delta is what the rectangle adds to its anchors' span, not
// its size: a bar stretched over a 400 x 300 panel with a delta of (-100, -50) is 300 x 250.
TEST_F(AnimationTest, SizeDeltaTweensTheSizeDeltaOfAStretchedRectangle)
{
    test.Load(R"({"name": "Panel", "rect": {"size": [400, 300]}, "children": [
        {"name": "Bar", "rect": {"inset": [0, 0, 0, 0]}, "components": {"SizeDelta": {"size": [-100, -50], "duration": 0.5, "loopCount": 1}}}]})");
    auto& size = test.Get<Animation::SizeDelta>("Panel/Bar");
    // With no inset the bar starts as large as its panel, so its size delta begins at zero.
    ASSERT_EQ(size.rect->Size(), (Engine::Vector2 { 400, 300 }));
    size.Play();
    for (int i = 0; i < 6; ++i)
        test.Step();
    EXPECT_NEAR(size.rect->SizeDelta().x, -100, 1e-3);
    EXPECT_NEAR(size.rect->SizeDelta().y, -50, 1e-3);
    EXPECT_NEAR(size.rect->Size().x, 300, 1e-3);
    EXPECT_NEAR(size.rect->Size().y, 250, 1e-3);
    // The anchors must stay stretched; moving them could give the same size with a different
    // delta.
    EXPECT_EQ(size.rect->anchorMin, (Engine::Vector2 { 0, 0 }));
    EXPECT_EQ(size.rect->anchorMax, (Engine::Vector2 { 1, 1 }));
}

TEST_F(AnimationTest, SizeDeltaResizesItsRectangleAndIncrementalLoopsGoOnFromTheLastEnd)
{
    test.Load(R"({"name": "Bar", "rect": {"size": [100, 10]}, "components": {"SizeDelta": {"size": [150, 10], "duration": 0.5, "loopCount": 2, "loopType": 2}}})");
    auto& size = test.Get<Animation::SizeDelta>("Bar");
    size.Play();
    for (int i = 0; i < 12; ++i)
        test.Step();
    // The first loop goes from 100 to 150. The second repeats the gain of 50 from there and ends
    // at 200, where a restart would end at 150 again.
    EXPECT_NEAR(size.rect->Size().x, 200, 1e-3);
}

TEST_F(AnimationTest, FillAmountFillsOnceThenCompletesAndActionsPauseAndResume)
{
    test.Load(R"({"name": "Fill", "components": {"Image": {"fillAmount": 0.5}, "FillAmount": {"runOnAwake": true, "duration": 1, "loopCount": 3}}})");
    auto& fill = test.Get<FillAmount>("Fill");
    // Even with runOnAwake the fill waits for the first frame before it runs.
    EXPECT_EQ(fill.state, FillAmount::State::Waiting);
    // Before the tween starts, Actions does nothing.
    fill.Actions(false);
    EXPECT_EQ(fill.state, FillAmount::State::Waiting);
    test.Step();
    EXPECT_EQ(fill.state, FillAmount::State::Run);
    fill.Actions(true);
    EXPECT_EQ(fill.state, FillAmount::State::Run);
    fill.Actions(false);
    EXPECT_EQ(fill.state, FillAmount::State::Pause);
    float held = fill.image->FillAmount();
    test.Step();
    EXPECT_EQ(fill.image->FillAmount(), held);
    // Pausing twice must not toggle: false always means pause and true resume, whatever came
    // before.
    fill.Actions(false);
    EXPECT_EQ(fill.state, FillAmount::State::Pause);
    fill.Actions(true);
    EXPECT_EQ(fill.state, FillAmount::State::Run);
    fill.Actions(false);
    EXPECT_EQ(fill.state, FillAmount::State::Pause);
    fill.Actions(true);
    // One cycle only: loopCount is not used by the fill.
    for (int i = 0; i < 30; ++i)
        test.Step();
    EXPECT_EQ(fill.state, FillAmount::State::Complete);
    EXPECT_FLOAT_EQ(fill.image->FillAmount(), 1.0f);
    // A completed fill ignores Actions; only Reload brings it back to Waiting.
    fill.Actions(false);
    EXPECT_EQ(fill.state, FillAmount::State::Complete);
    fill.Reload();
    EXPECT_EQ(fill.state, FillAmount::State::Waiting);
    // Reload empties the image to 0 and does not restore the 0.5 it was loaded with.
    EXPECT_EQ(fill.image->FillAmount(), 0.0f);
}

TEST_F(AnimationTest, FadeInStepsAlphaByTheFrameAndSwitchesTheFlagsOneStepLater)
{
    test.Load(R"({"name": "Card", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Fader": {}}})");
    auto& fader = test.Get<Fader>("Card");
    auto& group = *fader.group;
    // FadeIn changes alpha at once by the length of the latest frame, so a frame of known length
    // has to come first.
    test.Step(0.1f);
    fader.FadeIn();
    // The first sample is taken before any further step and is already 0.2. Four more frames of
    // 0.2 each reach 1.
    std::vector<float> alphas { group.alpha };
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(group.interactable);
        test.Step(0.1f);
        alphas.push_back(group.alpha);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(alphas[std::size_t(i)], 0.2f * float(i + 1), 1e-6) << i;
    EXPECT_EQ(alphas.back(), 1.0f);
    // Alpha is full here, yet the group takes no input until the next frame switches the flags.
    EXPECT_FALSE(group.interactable);
    EXPECT_FALSE(group.blocksRaycasts);
    test.Step(0.1f);
    EXPECT_TRUE(group.interactable);
    EXPECT_TRUE(group.blocksRaycasts);
}

TEST_F(AnimationTest, FadeWithDurationZeroEndsAtOnceSwitchingOnlyTheFlags)
{
    test.Load(R"({"name": "Card", "components": {"CanvasGroup": {"alpha": 0.3}, "Fader": {"duration": 0}}})");
    auto& fader = test.Get<Fader>("Card");
    fader.FadeOut();
    // Alpha keeps its 0.3 and does not drop to 0, and the flags are off without a single step.
    EXPECT_EQ(fader.group->alpha, 0.3f);
    EXPECT_FALSE(fader.group->interactable);
    EXPECT_FALSE(fader.group->blocksRaycasts);
}

}
