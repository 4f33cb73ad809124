/*
 * Tests the standalone breathing page in a complete scene: ring sizes, captions, pausing, level
 * changes and the end of a training. A test adds its levels and sets any extra page fields first,
 * since LoadStandalone uses both while it builds the page. It then presses play, steps the scene
 * until a condition holds, and reads the sectors, the captions and the completion dialog through
 * the helpers of the shared base fixture.
 */
#include "tests/training/TrainingPageScene.h"

#include "app/training/BreathingController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Controller::BreathingController;
using Core::SectorType;

namespace {

using Strings = std::vector<std::string>;

// The standalone page in place of a manager page: the same sectors, caption, play control and
// completion dialog, without checklist, captions assets or reward.
class BreathingControllerTest : public TrainingTest::TrainingPageScene {
protected:
    void LoadStandalone()
    {
        // Set before the objects are loaded, so the list of trainings is in place when the page
        // comes up.
        Controller::Save::SaveController::AllTrainings.Set(Catalogue());
        // `pageFields` is inserted after the last field of the controller, so a test that uses it
        // must start the text with a comma. The scene includes a sound manager with a full set, so
        // the silence expected of this page is not due to a lack of sounds.
        std::string json = R"({"name": "Root", "children": [
            {"name": "Page", "components": {"CanvasGroup": {}, "BreathingController": {
                "sectors": ["Sectors/Inhale", "Sectors/HoldIn", "Sectors/Exhale", "Sectors/HoldOut"],
                "actionText": "Caption", "playManager": "Controls", "completionTrainingDialog": "/Root/CompleteDialog", "canvas": ".")"
            + pageFields + R"(}},
             "children": [
                {"name": "Caption", "components": {"Text": {"text": "authored"}}},
                {"name": "Sectors", "children": [)"
            + Sector("Inhale", "Breath") + "," + Sector("HoldIn", "HoldIn") + "," + Sector("Exhale", "Exhale") + ","
            + Sector("HoldOut", "HoldOut") + R"(]},
                {"name": "Controls", "components": {"PlayManager": {"play": "Play", "pause": "Pause"}}, "children": [
                    {"name": "Play", "components": {"CanvasGroup": {}, "Button": {}}},
                    {"name": "Pause", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}}]}]},
            {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
            {"name": "CompleteDialog", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false},
                "CountingDialog": {"overlay": "../Overlay"}}},
            {"name": "Probe", "components": {"BindingProbe": {}}},
            {"name": "Sound", "components": {"AudioSource": {}, "SoundManager": {"source": ".", "sets": [
                {"breath": "sounds/chimes/breath", "exhale": "sounds/chimes/exhale", "holdIn": "sounds/chimes/holdIn", "holdOut": "sounds/chimes/holdOut"}]}}}]})";
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(json));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        controller = (*Find("Page"))->GetComponent<BreathingController>();
        ASSERT_NE(controller, nullptr);
        // One step lets the page settle; clearing the captions afterwards leaves those that the
        // test itself causes.
        Step();
        captions.clear();
    }

    float Scale(SectorType type) { return SectorOf(type).Rect().localScale.x; }

    // Adds each flag as 0 or 1, so a result above 1 means that two phases count at once.
    int RunningSectors()
    {
        int running = 0;
        for (auto type : { SectorType::Breath, SectorType::HoldIn, SectorType::Exhale, SectorType::HoldOut })
            running += SectorOf(type).IsRun();
        return running;
    }

    // Null until LoadStandalone has found the page.
    BreathingController* controller = nullptr;
};

}

TEST_F(BreathingControllerTest, RingsAreScaledByTheirShareOfTheLongestPhasePlusAFifth)
{
    AddLevel(1, 4, 2, 6, 0, 1);
    AddLevel(2, 9, 10, 10, 1, 1);
    LoadStandalone();
    // The longest phase of level 1 is 6, so 4 gives 4/6 + 0.2 = 0.8667 and 2 gives 2/6 + 0.2 =
    // 0.5333. The longest phase itself gets exactly 1, not 1.2, and a phase of length 0 keeps the
    // 0.2.
    EXPECT_NEAR(Scale(SectorType::Breath), 0.8667f, 1e-4);
    EXPECT_NEAR(Scale(SectorType::HoldIn), 0.5333f, 1e-4);
    EXPECT_EQ(Scale(SectorType::Exhale), 1.0f);
    EXPECT_EQ(Scale(SectorType::HoldOut), 0.2f);
    EXPECT_EQ(SectorOf(SectorType::HoldIn).Rect().localScale.y, Scale(SectorType::HoldIn));

    // A phase of share 0.9 is drawn larger than the longest one.
    controller->SetActiveTraining(&Record(1));
    // Here the longest is 10: 9/10 + 0.2 = 1.1 and 1/10 + 0.2 = 0.3. HoldIn and Exhale tie at 10,
    // and both get 1.
    EXPECT_NEAR(Scale(SectorType::Breath), 1.1f, 1e-6);
    EXPECT_EQ(Scale(SectorType::HoldIn), 1.0f);
    EXPECT_EQ(Scale(SectorType::Exhale), 1.0f);
    EXPECT_NEAR(Scale(SectorType::HoldOut), 0.3f, 1e-6);

    // When all lengths are 0, the phase equals the longest but still gets 0.2; there is no
    // division by zero.
    EXPECT_EQ(BreathingController::RingScale(0, 0), 0.2f);
}

TEST_F(BreathingControllerTest, TrainingRunsWithFixedRussianCaptionsWithoutSoundOrCreditedTime)
{
    // Level number 4, with four phases that add up to 1.5 s and two repetitions, so 3 s in all.
    AddLevel(4, 0.5f, 0.25f, 0.5f, 0.25f, 2);
    LoadStandalone();
    EXPECT_EQ(Caption(), "Тренировочный уровень #4");
    EXPECT_EQ(controller->Type(), Core::CountDown::Breath);
    Play();
    EXPECT_EQ(Caption(), "Вдох");
    ASSERT_TRUE(RunUntil([&] { return Dialog().isOpen; }));
    // Two rounds of four phases, then the pause caption, because the page pauses itself at the
    // end. The pause falls on the inhale that would open a third round, which is why the Breath
    // sector is paused below.
    EXPECT_EQ(captions, (Strings { "Вдох", "Задержка после вдоха", "Выдох", "Задержка после выдоха", "Вдох", "Задержка после вдоха", "Выдох", "Задержка после выдоха", "Пауза" }));
    EXPECT_EQ(Dialog().opened, 1);
    EXPECT_EQ(controller->Repetitions(), 0);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(TotalTime(), 0.0f);
    EXPECT_TRUE(SectorOf(SectorType::Breath).IsPaused());
    EXPECT_EQ(ShownButton(), "play");

    // Further steps must not open the dialog a second time.
    Step(120);
    EXPECT_EQ(Dialog().opened, 1);
}

TEST_F(BreathingControllerTest, IsRunningPausesTheCurrentPhaseAndAnswersTrueOnce)
{
    AddLevel(1, 1, 1, 1, 1, 1);
    LoadStandalone();
    // IsRunning is more than a query: when a phase is running it pauses the page and answers true.
    // Before the start, and again once paused, it answers false and changes nothing.
    EXPECT_FALSE(controller->IsRunning());
    Play();
    Step(10);
    EXPECT_TRUE(controller->IsRunning());
    EXPECT_EQ(Caption(), "Пауза");
    EXPECT_EQ(ShownButton(), "play");
    EXPECT_TRUE(SectorOf(SectorType::Breath).IsPaused());
    EXPECT_FALSE(controller->IsRunning());
}

TEST_F(BreathingControllerTest, AfterALevelChangeInAPausedExhaleOnlyOnePhaseRunsAtATime)
{
    AddLevel(1, 0.5f, 0.5f, 1, 0.5f, 3);
    AddLevel(2, 0.5f, 0.25f, 0.5f, 0.25f, 2);
    LoadStandalone();
    Play();
    ASSERT_TRUE(RunUntil([&] { return SectorOf(SectorType::Exhale).IsRun(); }));
    Step(10);
    // Used here for its side effect, which leaves the exhale paused.
    EXPECT_TRUE(controller->IsRunning());
    std::vector<int> raised;
    controller->OnTrainingCompleted += [&](const Controller::Save::Training& record) { raised.push_back(record.level); };
    // Record counts from zero, so this selects level 2. The callback still receives level 1, the
    // one being left.
    controller->SetActiveTraining(&Record(1));
    EXPECT_EQ(raised, (std::vector<int> { 1 }));
    EXPECT_EQ(Caption(), "Тренировочный уровень #2");
    EXPECT_FALSE(SectorOf(SectorType::Exhale).IsPaused());
    EXPECT_EQ(RunningSectors(), 0);

    Play();
    captions.clear();
    // Pause and play in every phase of the new level's training: exactly one phase counts.
    ASSERT_TRUE(RunUntil([&] {
        EXPECT_LE(RunningSectors(), 1);
        // CurrentSector may be null, so that is tested first. The window lies near the end of a
        // phase but above zero, so the pause catches a phase that has not completed.
        if (controller->CurrentSector() && controller->CurrentSector()->IsRun() && controller->CurrentSector()->Duration() < 0.1f
            && controller->CurrentSector()->Duration() > 0.05f) {
            PressPause();
            EXPECT_EQ(RunningSectors(), 0);
            Play();
        }
        return Dialog().isOpen;
    }));
    EXPECT_EQ(Dialog().opened, 1);
}

TEST_F(BreathingControllerTest, CompletionCallbackCanBeBoundInTheScene)
{
    AddLevel(1, 0.5f, 0.5f, 0.5f, 0.5f, 1);
    AddLevel(2, 1, 1, 1, 1, 1);
    // Starts with a comma because it is added to an existing list of fields. The event's own
    // argument is handed to the probe, which logs the level number.
    pageFields = R"(, "OnTrainingCompleted": [{"target": "/Root/Probe", "call": "Level", "args": "event"}])";
    LoadStandalone();
    Play();
    ASSERT_TRUE(RunUntil([&] { return Dialog().isOpen; }));
    EXPECT_EQ(ProbeCalls(), (Strings { "1" }));
    controller->SetActiveTraining(&Record(1));
    // The second entry comes from the level change and is again "1", since the event names the
    // level that was active before.
    EXPECT_EQ(ProbeCalls(), (Strings { "1", "1" }));
}
