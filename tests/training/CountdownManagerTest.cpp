/*
 * Tests a clock component that writes a time as minutes and seconds and moves it by each frame
 * while running. Make builds a clock that counts down or up, Frames advances the scene, and the
 * tests compare the label with the raw time. Rounding and clamping affect the label and leave the
 * stored time as it is.
 */
#include "tests/training/TrainingTestTypes.h"
#include "app/training/CountdownManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using Core::CountdownManager;

namespace {

constexpr float FRAME = 1 / 60.f;

class CountdownManagerTest : public ::testing::Test {
protected:
    // `inverse` goes into the JSON as a bare true or false: true counts down, false counts up. The
    // "." makes the clock write to the Text on its own object.
    CountdownManager& Make(bool inverse)
    {
        RegisterTrainingTestTypes();
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(std::string(R"({
            "name": "Clock", "components": {"Text": {"text": "--:--"}, "CountdownManager": {"timer": ".", "inverse": )")
                                                                               + (inverse ? "true" : "false") + "}}}"));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        return *(*loaded)->GetComponent<CountdownManager>();
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            scene.Step(FRAME);
    }

    static std::string Label(const CountdownManager& clock) { return clock.timer->text; }

    Engine::Scene scene;
};

}

TEST_F(CountdownManagerTest, DisplayRoundsSecondsHalfToEvenCarriesSixtyAndShowsNegativesAsZero)
{
    auto& clock = Make(true);
    // Halves go to the even second, so 2.5 shows 2 and 3.5 shows 4. Rounding comes before the
    // split into minutes, so 59.5 becomes 60 and shows 01:00, not 00:60. Minutes do not roll over
    // into hours: 7530 is 125 × 60 + 30.
    const std::pair<float, const char*> cases[] = {
        { 0, "00:00" },
        { 2.5f, "00:02" },
        { 3.5f, "00:04" },
        { 59.4f, "00:59" },
        { 59.5f, "01:00" },
        { 59.6f, "01:00" },
        { 60.4f, "01:00" },
        { 90, "01:30" },
        { 119.6f, "02:00" },
        { 187, "03:07" },
        { 7530, "125:30" },
        { -0.3f, "00:00" },
        { -75, "00:00" },
        { std::numeric_limits<float>::infinity(), "00:00" },
    };
    for (auto [time, shown] : cases) {
        clock.Initialize(time);
        EXPECT_EQ(Label(clock), shown) << time;
        EXPECT_EQ(clock.AmountTime(), time);
        EXPECT_EQ(CountdownManager::Format(time), shown);
    }
    EXPECT_FALSE(clock.IsRunning());
}

TEST_F(CountdownManagerTest, UpdateTimeWritesTwoDigitPartsAndZeroForNegatives)
{
    auto& clock = Make(true);
    // Each part is clamped by itself: 2 and -5 give 02:00.
    const std::tuple<int, int, const char*> cases[] = { { 0, 0, "00:00" }, { 3, 7, "03:07" }, { 125, 30, "125:30" }, { -1, 0, "00:00" }, { 2, -5, "02:00" } };
    for (auto [minutes, seconds, shown] : cases) {
        clock.UpdateTime(minutes, seconds);
        EXPECT_EQ(Label(clock), shown);
    }
}

TEST_F(CountdownManagerTest, CountingDownGoesOnBelowZeroAndStaysAtZero)
{
    auto& clock = Make(true);
    clock.Initialize(90);
    EXPECT_EQ(Label(clock), "01:30");
    // Not started yet, so these frames change nothing.
    Frames(30);
    EXPECT_EQ(Label(clock), "01:30");
    EXPECT_FALSE(clock.IsRunning());

    clock.Run();
    // 90 - 61/60 is about 88.98, which rounds to 89.
    Frames(61);
    EXPECT_EQ(Label(clock), "01:29");
    // 5340 more frames bring the total to 5401, just over 90 s, so the time is slightly negative.
    Frames(89 * 60);
    EXPECT_EQ(Label(clock), "00:00");
    Frames(120);
    // About -2 by now; the looser bound leaves room for float drift.
    EXPECT_LT(clock.AmountTime(), -1.5f);
    EXPECT_EQ(Label(clock), "00:00");

    clock.Pause();
    float stopped = clock.AmountTime();
    Frames(10);
    EXPECT_EQ(clock.AmountTime(), stopped);
}

TEST_F(CountdownManagerTest, CountingUpReportsEveryFrameAndShowsWhatSubscribersLeave)
{
    auto& clock = Make(false);
    clock.Initialize(0);
    std::vector<float> reported;
    clock.updateTime += [&](float value) { reported.push_back(value); };
    clock.SetIsRunning(true);
    Frames(3);
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_FLOAT_EQ(reported[2], 3 * FRAME);
    EXPECT_EQ(reported[2], clock.AmountTime());

    // One frame upward brings this to about 59.5, which shows as a full minute.
    clock.SetAmountTime(59.5f - FRAME);
    Frames(1);
    EXPECT_EQ(Label(clock), "01:00");

    // The subscriber changes the time during the callback, and the label shows the changed value,
    // so the text has to be written after the subscribers have run.
    clock.updateTime += [&](float) { clock.SetAmountTime(119.6f); };
    Frames(1);
    EXPECT_EQ(Label(clock), "02:00");
    EXPECT_EQ(clock.AmountTime(), 119.6f);
}
