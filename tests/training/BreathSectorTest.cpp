/*
 * Drives a single phase sector through running, pausing, counting and completing, in a scene
 * stepped by hand one frame at a time. Make loads the sector from JSON and gives it a length,
 * Record turns its callbacks into text lines in the shared log, and the tests then call Run, Pause
 * or SetToDefault, step the scene and compare the log, the counter label and the ring fill. Run
 * raises callbacks of its own, so tests that look at completion clear the log after Run or attach
 * Record later.
 */
#include "app/core/TrainingData.h"
#include "tests/training/TrainingTestTypes.h"
#include "app/store/Training.h"
#include "app/training/BreathSector.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using Core::BreathState;
using Core::SectorType;
using Model::BreathSector;

namespace {

// One sixtieth is not exact in a float, so sums of many frames drift and are compared with a
// tolerance.
constexpr float FRAME = 1 / 60.f;

class BreathSectorTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTrainingTestTypes(); }

    // The integer value of `type` indexes `names`, so the enum has to keep the order Breath,
    // HoldIn, Exhale, HoldOut from 0 to 3. The JSON starts with a half-full ring and "?" as
    // counter, so a test that reads 0 and a number sees the effect of SetToDefault and not of the
    // authored values. Each call adds another object to the same scene.
    BreathSector& Make(SectorType type = SectorType::Breath, float length = 4)
    {
        static const char* names[] = { "Breath", "HoldIn", "Exhale", "HoldOut" };
        std::string name = std::string("Sector") + names[int(type)];
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(R"({"name": ")" + name + R"(",
            "components": {"BreathSector": {"type": ")" + names[int(type)] + R"(", "scetor": "Ring", "counter": "Counter"}},
            "children": [{"name": "Ring", "components": {"Image": {"fillMethod": "Radial360", "fillAmount": 0.5}}},
                         {"name": "Counter", "components": {"Text": {"text": "?"}}}]})"));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        auto& sector = *(*loaded)->GetComponent<BreathSector>();
        sector.SetToDefault(length);
        return sector;
    }

    // Records every callback of `sector` as a short line, with the running flag at that moment.
    void Record(BreathSector& sector)
    {
        // Copied into several callbacks, but it refers to the sector itself, so the sector has to
        // stay alive in the scene as long as callbacks can fire.
        auto flag = [&sector] { return std::string(sector.IsRun() ? " run" : " idle"); };
        sector.OnResume += [this, flag](SectorType type) { log.push_back("resume " + std::to_string(int(type)) + flag()); };
        sector.OnStart += [this, flag](BreathSector*) { log.push_back("start" + flag()); };
        // The number here is a BreathState, not a sector type: an Exhale and a Breath sector both
        // log "pause 2".
        sector.OnPause += [this](BreathState state) { log.push_back("pause " + std::to_string(int(state))); };
        sector.OnComplete += [this, flag](SectorType type) { log.push_back("complete " + std::to_string(int(type)) + flag()); };
        sector.OnFinishTraining += [this, flag] { log.push_back("finish" + flag()); };
    }

    static std::string Label(const BreathSector& sector) { return sector.counter->text; }
    static float Ring(const BreathSector& sector) { return sector.scetor->FillAmount(); }

    Engine::Scene scene;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

}

TEST_F(BreathSectorTest, FreshRunResumesStartsAndResumesAgainWhileResumeAfterPauseOnlyResumes)
{
    auto& sector = Make(SectorType::Exhale);
    BreathSector* started = nullptr;
    sector.OnStart += [&](BreathSector* s) { started = s; };
    Record(sector);

    sector.Run();
    // A fresh Run raises OnResume before the running flag is set, then OnStart and a second
    // OnResume with the flag set. Listeners therefore hear the resume twice on a fresh start.
    EXPECT_EQ(log, (Log { "resume 2 idle", "start run", "resume 2 run" }));
    EXPECT_EQ(started, &sector);
    EXPECT_TRUE(sector.IsRun());
    EXPECT_FALSE(sector.IsPaused());

    log.clear();
    // Run on a sector that is already running raises nothing.
    sector.Run();
    EXPECT_TRUE(log.empty());

    sector.Pause();
    // The second Pause has no effect, so one pause line is expected.
    sector.Pause();
    EXPECT_EQ(log, (Log { "pause 2" }));
    EXPECT_FALSE(sector.IsRun());
    EXPECT_TRUE(sector.IsPaused());

    log.clear();
    sector.Run();
    EXPECT_EQ(log, (Log { "resume 2 idle" }));
    EXPECT_TRUE(sector.IsRun());
    EXPECT_FALSE(sector.IsPaused());
}

TEST_F(BreathSectorTest, PausingANotStartedSectorMarksItPausedSoThatRunResumesIt)
{
    auto& sector = Make();
    Record(sector);
    // The sector has not run yet, but Pause still marks it paused and raises its callback. The
    // later Run takes the resume path, so no start line follows.
    sector.Pause();
    EXPECT_TRUE(sector.IsPaused());
    sector.Run();
    EXPECT_EQ(log, (Log { "pause 2", "resume 0 idle" }));
}

TEST_F(BreathSectorTest, PausedSectorKeepsItsTimeAndDoesNotCount)
{
    auto& sector = Make(SectorType::HoldIn, 2);
    sector.Run();
    // Thirty frames are half a second, which leaves 1.5 of the 2 seconds.
    for (int i = 0; i < 30; ++i)
        scene.Step(FRAME);
    sector.Pause();
    float left = sector.Duration();
    EXPECT_NEAR(left, 1.5f, 1e-4);
    for (int i = 0; i < 60; ++i)
        scene.Step(FRAME);
    // Exact equality is right here, because a paused sector subtracts nothing and no rounding can
    // creep in.
    EXPECT_EQ(sector.Duration(), left);
    sector.Run();
    scene.Step(FRAME);
    EXPECT_NEAR(sector.Duration(), left - FRAME, 1e-6);
}

TEST_F(BreathSectorTest, PhaseOfTwoAndAHalfSecondsCountsDownAndCompletesOneFrameAfterGoingBelowZero)
{
    auto& sector = Make(SectorType::HoldOut, 2.5f);
    EXPECT_EQ(Label(sector), "3");
    EXPECT_EQ(Ring(sector), 0.0f);
    sector.Run();
    // Attached after Run, so the log stays empty until the phase completes; the loop below uses
    // the first line as its end signal.
    Record(sector);

    std::vector<std::string> labels;
    int belowZeroAt = 0;
    int frames = 0;
    float previousRing = 0;
    // The cap of 400 frames ends the loop if the phase fails to complete; 2.5 s needs about 151.
    while (log.empty() && frames < 400) {
        float before = sector.Duration();
        scene.Step(FRAME);
        ++frames;
        labels.push_back(Label(sector));
        // The label comes from the time before the step: the first frame shows 3 for 2.5 although
        // 2.48 is left afterwards. On the completing frame `before` is a small negative number,
        // whose ceiling is minus zero, and the integer cast turns that into plain "0".
        EXPECT_EQ(Label(sector), std::to_string(static_cast<long long>(std::ceil(before)))) << frames;
        if (!log.empty())
            break;
        EXPECT_EQ(sector.Duration(), before - FRAME);
        EXPECT_GE(Ring(sector), previousRing);
        previousRing = Ring(sector);
        // Keeps the first frame below zero. The ring must be exactly 1 by then and not run past
        // it.
        if (sector.Duration() < 0 && belowZeroAt == 0) {
            belowZeroAt = frames;
            EXPECT_EQ(Ring(sector), 1.0f);
        }
    }
    // 2.5 s is 150 frames; the time is below zero after the 150th or 151st subtraction, and the
    // phase completes on the next step.
    ASSERT_GE(belowZeroAt, 150);
    ASSERT_LE(belowZeroAt, 151);
    EXPECT_EQ(frames, belowZeroAt + 1);
    // Both callbacks fire while IsRun is still true; the flag drops after them.
    EXPECT_EQ(log, (Log { "complete 3 run", "finish run" }));
    EXPECT_FALSE(sector.IsRun());
    EXPECT_FALSE(sector.IsPaused());

    // Each label is the time left before that frame's subtraction, rounded up: about half a
    // second of 3 and a whole second of 2 and of 1.
    EXPECT_EQ(labels.front(), "3");
    // From 2.5 down to 2 takes 30 frames and from 2 down to 1 takes 60. One frame of slack covers
    // float drift.
    EXPECT_NEAR(std::count(labels.begin(), labels.end(), "3"), 30, 1);
    EXPECT_NEAR(std::count(labels.begin(), labels.end(), "2"), 60, 1);
    EXPECT_EQ(labels.back(), "0");
    EXPECT_EQ(Ring(sector), 1.0f);

    // A completed sector ignores further steps: label, ring and log stay as they were.
    scene.Step(FRAME);
    EXPECT_EQ(Label(sector), "0");
    EXPECT_EQ(Ring(sector), 1.0f);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(BreathSectorTest, OnlyTheHoldAfterTheExhaleFinishesARepetition)
{
    for (SectorType type : { SectorType::Breath, SectorType::HoldIn, SectorType::Exhale, SectorType::HoldOut }) {
        log.clear();
        // 0.05 s is three frames, so the ten steps below cover completion and would also show a
        // phase that completed twice. Sectors from earlier passes stay in the scene with their
        // recorders attached, so a stray callback from them would show up in the log too.
        auto& sector = Make(type, 0.05f);
        Record(sector);
        sector.Run();
        log.clear();
        for (int i = 0; i < 10; ++i)
            scene.Step(FRAME);
        std::string complete = "complete " + std::to_string(int(type)) + " run";
        if (type == SectorType::HoldOut)
            EXPECT_EQ(log, (Log { complete, "finish run" }));
        else
            EXPECT_EQ(log, (Log { complete }));
    }
}

TEST_F(BreathSectorTest, ZeroLengthPhaseShowsAFullRingAfterOneFrameAndCompletesOnTheSecond)
{
    auto& sector = Make(SectorType::HoldIn, 0);
    Record(sector);
    sector.Run();
    log.clear();
    // Zero is not yet below zero, so the first frame counts on to about -0.017 and fills the ring.
    // The second frame finds a negative time and completes.
    scene.Step(FRAME);
    EXPECT_EQ(Ring(sector), 1.0f);
    EXPECT_EQ(Label(sector), "0");
    EXPECT_TRUE(log.empty());
    scene.Step(FRAME);
    EXPECT_EQ(log, (Log { "complete 1 run" }));
    EXPECT_FALSE(sector.IsRun());
}

TEST_F(BreathSectorTest, ZeroLengthPhaseInAZeroLengthFrameShowsAFullRing)
{
    auto& sector = Make(SectorType::HoldIn, 0);
    sector.Run();
    // With no length and no elapsed time, a plain time over length would be 0 / 0; the expected
    // result is a full ring.
    scene.Step(0);
    EXPECT_EQ(Ring(sector), 1.0f);
}

TEST_F(BreathSectorTest, SetToDefaultShowsTheLengthRoundedUpEmptiesTheRingAndKeepsTheState)
{
    auto& sector = Make(SectorType::Breath, 5);
    sector.Run();
    for (int i = 0; i < 20; ++i)
        scene.Step(FRAME);
    ASSERT_GT(Ring(sector), 0.0f);
    // Called in the middle of a run: 3.2 shows as 4, the ring empties, and counting goes on from
    // 3.2 because the running flag is kept.
    sector.SetToDefault(3.2f);
    EXPECT_EQ(Label(sector), "4");
    EXPECT_EQ(Ring(sector), 0.0f);
    EXPECT_EQ(sector.Duration(), 3.2f);
    EXPECT_EQ(sector.AmountTime(), 3.2f);
    EXPECT_TRUE(sector.IsRun());
    scene.Step(FRAME);
    EXPECT_EQ(sector.Duration(), 3.2f - FRAME);
}

TEST_F(BreathSectorTest, UpdateTimerRoundsTowardPlusInfinity)
{
    auto& sector = Make();
    // Times between -1 and 0 round up to minus zero and must show "0" without a sign, while -1.5
    // rounds up to -1.
    const std::pair<float, const char*> cases[] = {
        { 4, "4" },
        { 3.01f, "4" },
        { 3, "3" },
        { 0.001f, "1" },
        { 0, "0" },
        { -0.01f, "0" },
        { -0.99f, "0" },
        { -1, "-1" },
        { -1.5f, "-1" },
    };
    for (auto [time, shown] : cases) {
        sector.UpdateTimer(time);
        EXPECT_EQ(Label(sector), shown) << time;
    }
}

TEST_F(BreathSectorTest, StopThroughTheTrainingCallbackResetsToTheLevelWithoutCallbacks)
{
    Model::TrainingData level;
    level.breath = 4;
    level.holdIn = 2;
    level.exhale = 6;
    level.holdOut = 3;
    Controller::Save::Training record("1");
    // The record holds a pointer to the local `level`, which must outlive every Invoke below.
    record.data = &level;

    std::vector<BreathSector*> sectors;
    for (SectorType type : { SectorType::Breath, SectorType::HoldIn, SectorType::Exhale, SectorType::HoldOut })
        sectors.push_back(&Make(type, 1));
    BreathSector::TrainingCompleted completed;
    for (auto* sector : sectors) {
        sector->Subscribe(completed);
        Record(*sector);
    }
    ASSERT_EQ(completed.Count(), 4u);

    struct Case {
        Core::CountDown kind;
        // Both arrays follow the order of `sectors`: breath, hold in, exhale, hold out.
        float lengths[4];
        const char* labels[4];
    };
    // PhaseBreath resets both holds to 0, while the other two kinds take all four lengths from the
    // level.
    const Case cases[] = {
        { Core::CountDown::PhaseBreath, { 4, 0, 6, 0 }, { "4", "0", "6", "0" } },
        { Core::CountDown::Breath, { 4, 2, 6, 3 }, { "4", "2", "6", "3" } },
        { Core::CountDown::WalkBreath, { 4, 2, 6, 3 }, { "4", "2", "6", "3" } },
    };
    for (auto& c : cases) {
        // One sector runs and one is paused, so the reset has both flags to clear.
        sectors[0]->Run();
        sectors[1]->Pause();
        for (int i = 0; i < 5; ++i)
            scene.Step(FRAME);
        // Drops the lines from Run and Pause, so an empty log after Invoke shows that the reset
        // raises no callback.
        log.clear();
        completed.Invoke(c.kind, record);
        EXPECT_TRUE(log.empty());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(sectors[i]->Duration(), c.lengths[i]);
            EXPECT_EQ(sectors[i]->AmountTime(), c.lengths[i]);
            EXPECT_EQ(Label(*sectors[i]), c.labels[i]);
            EXPECT_EQ(Ring(*sectors[i]), 0.0f);
            EXPECT_FALSE(sectors[i]->IsRun());
            EXPECT_FALSE(sectors[i]->IsPaused());
        }
    }
}
