/*
 * Drives a breathing page through whole trainings and checks what it shows, plays and credits. A
 * test adds levels, loads the page and moves it with Play, Step and RunUntil through inhale, hold
 * in, exhale and hold out, once per repetition. At the end the page resets itself, hands over the
 * reward, opens the dialog and then credits the time. The onTrainingCompleted event ties the parts
 * together: the checklist and the four sectors reset themselves through it, and a finish, a reset
 * and a change of level all raise it. BreathModeTest repeats one such run for three kinds of page.
 */
#include "tests/training/TrainingPageScene.h"

#include "app/training/PhaseBreath.h"
#include "app/training/PushBreath.h"
#include "app/training/SimpleBreath.h"
#include "app/training/WalkBreath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using Core::CountDown;
using Core::SectorType;

namespace {

using Strings = std::vector<std::string>;

class BreathManagerTest : public TrainingTest::TrainingPageScene {
protected:
    // A paused sector does not count as running, so false means that no phase is counting down,
    // not that none was begun.
    bool AnyRunning()
    {
        for (auto type : { SectorType::Breath, SectorType::HoldIn, SectorType::Exhale, SectorType::HoldOut }) {
            if (SectorOf(type).IsRun())
                return true;
        }
        return false;
    }
};

}

TEST_F(BreathManagerTest, BeforeTheFirstPlayThePageShowsTheLevelWithEmptyRingsFullLengthsAndAStoppedClock)
{
    // After the level number come inhale, hold in, exhale, hold out and repetitions. The counters
    // round up, so 2.5 shows as 3 and 3.2 as 4, while the clock shows 20.1 as 00:20.
    AddLevel(7, 2.5f, 1, 3.2f, 0, 3);
    Load();
    EXPECT_EQ(Caption(), "Level #7");
    EXPECT_EQ(Counter(SectorType::Breath), "3");
    EXPECT_EQ(Counter(SectorType::HoldIn), "1");
    EXPECT_EQ(Counter(SectorType::Exhale), "4");
    EXPECT_EQ(Counter(SectorType::HoldOut), "0");
    for (auto type : { SectorType::Breath, SectorType::HoldIn, SectorType::Exhale, SectorType::HoldOut })
        EXPECT_EQ(Ring(type), 0.0f);
    // (2.5 + 3.2 + 1 + 0) × 3 = 20.1 s.
    EXPECT_EQ(Clock(), "00:20");
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_EQ(page->CurrentSector(), nullptr);
    EXPECT_EQ(page->ActiveTraining(), &Record(0));
    EXPECT_EQ(page->Type(), CountDown::Breath);
    EXPECT_TRUE(Played().empty());
}

TEST_F(BreathManagerTest, ChecklistIsTheFirstToBeResetThenTheSectorsInArrayOrder)
{
    AddLevel(1, 1, 1, 1, 1, 1);
    // The array order differs from the order of the objects, so the record tells them apart.
    sectorOrder = R"(["Sectors/Exhale", "Sectors/Inhale", "Sectors/HoldOut", "Sectors/HoldIn"])";
    Load();
    Play();
    Step(10);

    // Every display is put off its level values, so each reset shows; then every subscriber made
    // at creation is wrapped to note what it reset.
    const std::pair<const char*, SectorType> sectorNames[] = { { "Inhale", SectorType::Breath }, { "HoldIn", SectorType::HoldIn },
        { "Exhale", SectorType::Exhale }, { "HoldOut", SectorType::HoldOut } };
    for (auto [name, type] : sectorNames)
        SectorOf(type).SetToDefault(99);
    // The level lasts (1 + 1 + 1 + 1) × 1 = 4 s, so a clock set to 999 cannot be taken for one
    // that was reset.
    ClockManager().Initialize(999);
    // Names the displays that are back at their level values. The clock at 00:04 stands for the
    // checklist's subscriber; a sector counts once it has its 1 s again and is not running.
    auto resetNow = [&] {
        Strings reset;
        if (Clock() == "00:04")
            reset.push_back("Checklist");
        for (auto [name, type] : sectorNames) {
            if (SectorOf(type).Duration() == 1.0f && !SectorOf(type).IsRun())
                reset.push_back(name);
        }
        return reset;
    };
    auto subscribers = page->onTrainingCompleted.Handlers();
    // The checklist and the four sectors.
    ASSERT_EQ(subscribers.size(), 5u);
    // The subscribers are taken off and put back wrapped in the same order, so the event still
    // calls them in the order in which they first subscribed.
    page->onTrainingCompleted.Clear();
    Strings order;
    for (auto& subscriber : subscribers) {
        // The function is copied into the wrapper because the loop variable is gone by the time
        // the event is raised. The names captured by reference live until the end of the test,
        // after Reset.
        page->onTrainingCompleted += [&, function = subscriber.function](CountDown kind, const Controller::Save::Training& record) {
            Strings before = resetNow();
            function(kind, record);
            std::string added;
            // Counts only what was not yet reset before the call, so each entry belongs to one
            // subscriber. One that reset two displays would give a joined name such as
            // "Exhale+Inhale" and fail the comparison.
            for (auto& name : resetNow()) {
                if (std::find(before.begin(), before.end(), name) == before.end())
                    added += (added.empty() ? "" : "+") + name;
            }
            order.push_back(added);
        };
    }
    std::vector<std::string> seen;
    page->onTrainingCompleted += [&](CountDown kind, const Controller::Save::Training& record) {
        seen.push_back(std::to_string(int(kind)) + "/" + std::to_string(record.level));
        // A later subscriber runs last: by now the checklist has been rebuilt and every sector stopped.
        EXPECT_EQ(Checklist().items.size(), 3u);
        EXPECT_FALSE(AnyRunning());
    };
    page->Reset();
    // After the checklist this is the order of sectorOrder above, not that of sectorNames or of
    // the objects in the scene.
    EXPECT_EQ(order, (Strings { "Checklist", "Exhale", "Inhale", "HoldOut", "HoldIn" }));
    // Kind 0 with level 1, and a single entry: one Reset raises the event once.
    EXPECT_EQ(seen, (Strings { "0/1" }));
}

TEST_F(BreathManagerTest, CompletionCallbackCanBeBoundInTheScene)
{
    AddLevel(1, 1, 0.5f, 1, 0.5f, 1);
    AddLevel(2, 1, 1, 1, 1, 1);
    // The first binding passes on the event's own arguments and is noted as "0/1"; the second
    // passes a fixed argument and is noted as "reset".
    pageFields = R"(, "onTrainingCompleted": [
        {"target": "/Root/Probe", "call": "Completed", "args": "event"},
        {"target": "/Root/Probe", "type": "BindingProbe", "call": "Note", "args": ["reset"]}])";
    Load();
    // Loading the page selects a level but does not raise the event.
    EXPECT_TRUE(ProbeCalls().empty());

    // A finished training raises it with the finished level's record.
    Play();
    ASSERT_TRUE(RunUntil([&] { return Dialog().isOpen; }));
    EXPECT_EQ(ProbeCalls(), (Strings { "0/1", "reset" }));

    // Adopting another level raises it with the old one.
    ProbeCalls().clear();
    page->SetActiveTraining(&Record(1));
    EXPECT_EQ(ProbeCalls(), (Strings { "0/1", "reset" }));
}

TEST_F(BreathManagerTest, WholeTrainingOfThreeRepetitionsFinishesOnceAndCreditsItsNominalLength)
{
    auto& level = AddLevel(1, 1, 0.5f, 1, 0.5f, 3);
    Load();
    float before = TotalTime();
    Reward().onHanded = [&] {
        // Handed over after the reset and before the dialog opens and the time is credited.
        EXPECT_EQ(Dialog().opened, 0);
        EXPECT_EQ(TotalTime(), before);
        EXPECT_EQ(page->Repetitions(), 0);
    };

    Play();
    EXPECT_EQ(Caption(), "Inhale");
    EXPECT_TRUE(ClockManager().IsRunning());
    EXPECT_EQ(ShownButton(), "pause");
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] {
        ++frames;
        return Dialog().isOpen;
    }));
    // 9 s of phases; every phase lasts one or two frames longer than its length.
    EXPECT_GT(frames * TrainingTest::FRAME, 9.0f);
    // Three repetitions of four phases make twelve, and two extra frames for each add 24/60 = 0.4
    // s at most, which keeps the total under 9.5 s.
    EXPECT_LT(frames * TrainingTest::FRAME, 9.5f);

    EXPECT_EQ(Dialog().opened, 1);
    // The total noted at opening is still the old one, so the time is credited after the dialog
    // has opened.
    EXPECT_EQ(Dialog().timeAtOpen, (std::vector<float> { before }));
    // The credit is the level's own length and not the time measured over the frames, which came
    // out longer than 9 s.
    EXPECT_EQ(TotalTime(), before + level.GetAmount());
    EXPECT_EQ(Reward().handed, 1);
    EXPECT_EQ(Reward().breathManager, page);
    // Four captions for each of three repetitions, then "Paused". Another "Inhale" before it would
    // mean that a fourth repetition was announced before the training ended.
    EXPECT_EQ(captions, (Strings { "Inhale", "Hold in", "Exhale", "Hold out", "Inhale", "Hold in", "Exhale", "Hold out", "Inhale", "Hold in", "Exhale", "Hold out", "Paused" }));

    // Ready again: paused caption, empty rings, the clock at full time and stopped, the inhale
    // paused at its full length, the play button showing.
    EXPECT_EQ(page->Repetitions(), 0);
    EXPECT_EQ(Caption(), "Paused");
    for (auto type : { SectorType::Breath, SectorType::HoldIn, SectorType::Exhale, SectorType::HoldOut })
        EXPECT_EQ(Ring(type), 0.0f);
    EXPECT_EQ(Clock(), "00:09");
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_TRUE(SectorOf(SectorType::Breath).IsPaused());
    EXPECT_EQ(SectorOf(SectorType::Breath).Duration(), 1.0f);
    EXPECT_FALSE(AnyRunning());
    EXPECT_EQ(ShownButton(), "play");

    // Nothing more happens while the dialog is up, and the next play starts a new training.
    Step(120);
    EXPECT_EQ(Dialog().opened, 1);
    EXPECT_EQ(TotalTime(), before + level.GetAmount());
    Dialog().Close();
    Play();
    EXPECT_EQ(Caption(), "Inhale");
    EXPECT_EQ(page->CurrentSector(), &SectorOf(SectorType::Breath));
    Step();
    // One frame leaves about 0.98 s, which rounds up to 1.
    EXPECT_EQ(Counter(SectorType::Breath), "1");
    EXPECT_NEAR(SectorOf(SectorType::Breath).Duration(), 1 - TrainingTest::FRAME, 1e-6);
}

TEST_F(BreathManagerTest, EveryPhaseChangePlaysTheEndedCueOnceAndTheNewCueTwice)
{
    AddLevel(1, 0.5f, 0.5f, 0.5f, 0.5f, 1);
    Load();
    Play();
    // No phase has ended at the first play, so only the new cue sounds, twice. Reading Played also
    // empties it, and the next check starts from here.
    EXPECT_EQ(Played(), (Strings { "sounds/chimes/breath", "sounds/chimes/breath" }));
    ASSERT_TRUE(RunUntil([&] { return Dialog().isOpen; }));
    // Each change gives three cues: the end of the inhale plays breath once and holdIn twice. The
    // end of the last hold does the same with holdOut and breath, although no second inhale runs.
    EXPECT_EQ(Played(), (Strings { "sounds/chimes/breath", "sounds/chimes/holdIn", "sounds/chimes/holdIn", "sounds/chimes/holdIn", "sounds/chimes/exhale", "sounds/chimes/exhale", "sounds/chimes/exhale", "sounds/chimes/holdOut", "sounds/chimes/holdOut", "sounds/chimes/holdOut", "sounds/chimes/breath", "sounds/chimes/breath" }));
}

TEST_F(BreathManagerTest, ASpokenSetNamesEachPhaseOnceCountsLongOnesAndEndsTheTrainingSilently)
{
    // "Hold" is longer than half a second: that hold gets the wood set's knock instead.
    AddLevel(1, 4, 0.5f, 2, 1, 2);
    Load();
    Core::SoundManager::SET_INDEX = 2;
    // Counting aloud is a preference of its own, set here in addition to the chosen set.
    Engine::Preferences::SetInt(Core::SoundManager::COUNT_ALOUD_KEY, 1);
    Play();
    ASSERT_TRUE(RunUntil([&] { return Dialog().isOpen; }));
    // One repetition: the inhale of 4 s is named and counted from three, the exhale of 2 s and the
    // hold of 1 s are only named, and the hold of 0.5 s gets the knock.
    Strings repetition { "sounds/voice/en/breath", "sounds/voice/en/three", "sounds/voice/en/two", "sounds/voice/en/one",
        "sounds/wood/holdIn", "sounds/voice/en/exhale", "sounds/voice/en/holdOut" };
    Strings both = repetition;
    both.insert(both.end(), repetition.begin(), repetition.end());
    // Two repetitions and nothing after them. The chimes would add cues at the end of the last
    // hold; the spoken set does not.
    EXPECT_EQ(Played(), both);
}

TEST_F(BreathManagerTest, ASpokenSetResumedAfterAPauseGoesOnCountingWithoutNamingThePhaseAgain)
{
    AddLevel(1, 5, 1, 1, 1, 1);
    Load();
    Core::SoundManager::SET_INDEX = 2;
    Engine::Preferences::SetInt(Core::SoundManager::COUNT_ALOUD_KEY, 1);
    Play();
    EXPECT_EQ(Played(), (Strings { "sounds/voice/en/breath" }));
    Step(60);
    PressPause();
    // Ten seconds, far more than the 4 s or so that the inhale has left. A count that ran on
    // through the pause would be heard here.
    Step(600);
    EXPECT_TRUE(Played().empty());
    Play();
    ASSERT_TRUE(RunUntil([&] { return SectorOf(SectorType::HoldIn).IsRun(); }));
    EXPECT_EQ(Played(), (Strings { "sounds/voice/en/three", "sounds/voice/en/two", "sounds/voice/en/one", "sounds/voice/en/holdIn" }));
}

TEST_F(BreathManagerTest, ASpokenPhaseKeepsItsCountWhenAnIdleSectorIsResetAndLosesItWhenItsOwnIs)
{
    AddLevel(1, 5, 1, 1, 1, 1);
    Load();
    Core::SoundManager::SET_INDEX = 2;
    Engine::Preferences::SetInt(Core::SoundManager::COUNT_ALOUD_KEY, 1);
    Play();
    Step(60);
    // The hold after the exhale has not run: resetting it, as another page resets its own
    // sectors, is none of the inhale's business.
    SectorOf(SectorType::HoldOut).Stop(1.0f);
    // With the first 60 frames this makes 2.5 s of the 5 s inhale: "three" has been spoken and
    // "two" is still to come.
    Step(90);
    EXPECT_EQ(Played(), (Strings { "sounds/voice/en/breath", "sounds/voice/en/three" }));
    SectorOf(SectorType::Breath).Stop(5.0f);
    // Without the stop, "two" and "one" would both fall within these 2 s.
    Step(120);
    EXPECT_TRUE(Played().empty());
}

TEST_F(BreathManagerTest, WithoutAChosenSetCaptionsStillChangeAndNoCuePlays)
{
    AddLevel(1, 0.5f, 0.5f, 0.5f, 0.5f, 1);
    Load();
    // With -1 no set is chosen. The captions must not depend on a cue having been played.
    Core::SoundManager::SET_INDEX = -1;
    Play();
    ASSERT_TRUE(RunUntil([&] { return Dialog().isOpen; }));
    EXPECT_EQ(captions, (Strings { "Inhale", "Hold in", "Exhale", "Hold out", "Paused" }));
    EXPECT_TRUE(Played().empty());
}

TEST_F(BreathManagerTest, PausingInAHoldKeepsItsTimeAndStopsTheClockAndPlayResumesThatHold)
{
    AddLevel(1, 0.5f, 2, 1, 1, 2);
    Load();
    Play();
    ASSERT_TRUE(RunUntil([&] { return SectorOf(SectorType::HoldIn).IsRun(); }));
    Step(30);
    // Called only to empty the list of cues, so the check after resuming sees that play alone.
    Played();
    PressPause();
    auto& hold = SectorOf(SectorType::HoldIn);
    float left = hold.Duration();
    float clock = ClockManager().AmountTime();
    EXPECT_EQ(Caption(), "Paused");
    EXPECT_EQ(ShownButton(), "play");
    EXPECT_TRUE(hold.IsPaused());
    Step(120);
    // Compared exactly, because a paused phase must not lose even a fraction of a frame.
    EXPECT_EQ(hold.Duration(), left);
    EXPECT_EQ(ClockManager().AmountTime(), clock);
    EXPECT_EQ(page->CurrentSector(), &hold);

    Play();
    EXPECT_EQ(Caption(), "Hold in");
    // Resuming plays the hold's cue a single time. A phase change would give three, one for the
    // ended phase and two for the new one.
    EXPECT_EQ(Played(), (Strings { "sounds/chimes/holdIn" }));
    EXPECT_TRUE(hold.IsRun());
    EXPECT_TRUE(ClockManager().IsRunning());
    Step();
    EXPECT_NEAR(hold.Duration(), left - TrainingTest::FRAME, 1e-6);
    // Hold and clock each lose the same single frame and so stay in step after the pause. The
    // clock is near 8 s, where floats are coarser than at the hold's 1.5 s, and gets the wider
    // tolerance.
    EXPECT_NEAR(ClockManager().AmountTime(), clock - TrainingTest::FRAME, 1e-5);
}

TEST_F(BreathManagerTest, PauseBeforeTheFirstPlayOnlyStopsTheClock)
{
    AddLevel(1, 1, 1, 1, 1, 1);
    Load();
    // Started by hand, so that Pause has something to stop although no sector has ever been
    // current.
    ClockManager().Run();
    page->Pause();
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_EQ(page->CurrentSector(), nullptr);
    EXPECT_FALSE(SectorOf(SectorType::Breath).IsPaused());
    EXPECT_EQ(Caption(), "Level #1");
    // Pressing the pause button on a page that never ran changes nothing else either.
    PressPause();
    EXPECT_EQ(Caption(), "Level #1");
    Play();
    EXPECT_EQ(Caption(), "Inhale");
    EXPECT_TRUE(SectorOf(SectorType::Breath).IsRun());
}

TEST_F(BreathManagerTest, ResetWhilePausedWithTheSameLevelStartsOverFromTheInhale)
{
    AddLevel(1, 0.5f, 0.5f, 0.5f, 0.5f, 5);
    Load();
    Play();
    // One repetition is complete and the second has reached its exhale, so both the count and the
    // current phase have something to lose in the reset.
    ASSERT_TRUE(RunUntil([&] { return page->Repetitions() == 1 && SectorOf(SectorType::Exhale).IsRun(); }));
    PressPause();
    std::vector<int> raised;
    page->onTrainingCompleted += [&](CountDown, const Controller::Save::Training& record) { raised.push_back(record.level); };
    page->Reset();
    EXPECT_EQ(raised, (std::vector<int> { 1 }));
    EXPECT_EQ(page->Repetitions(), 0);
    // A reset brings the level's caption back, whereas a finished training is left on "Paused".
    EXPECT_EQ(Caption(), "Level #1");
    // (0.5 + 0.5 + 0.5 + 0.5) × 5 = 10 s, the full time again.
    EXPECT_EQ(Clock(), "00:10");
    EXPECT_FALSE(SectorOf(SectorType::Exhale).IsPaused());
    EXPECT_EQ(SectorOf(SectorType::Exhale).Duration(), 0.5f);
    Played();
    Play();
    EXPECT_EQ(page->CurrentSector(), &SectorOf(SectorType::Breath));
    EXPECT_EQ(Caption(), "Inhale");
    // One cue here, against two at the first play after loading, although the inhale begins at its
    // full length both times.
    EXPECT_EQ(Played(), (Strings { "sounds/chimes/breath" }));
    EXPECT_EQ(SectorOf(SectorType::Breath).Duration(), 0.5f);
}

TEST_F(BreathManagerTest, AdoptingAnotherLevelMidTrainingResetsToTheOldLevelFirstThenShowsTheNewOne)
{
    AddLevel(1, 1, 1, 1, 1, 3);
    AddLevel(2, 3, 2, 4, 5, 2);
    Load();
    Play();
    ASSERT_TRUE(RunUntil([&] { return SectorOf(SectorType::Exhale).IsRun(); }));
    std::vector<std::string> raised;
    page->onTrainingCompleted += [&](CountDown, const Controller::Save::Training& record) {
        // The sectors were stopped and set back to the old level's lengths.
        raised.push_back(std::to_string(record.level) + " " + Counter(SectorType::Exhale) + " " + Clock());
    };
    auto rowsBefore = Rows();
    ASSERT_EQ(rowsBefore.size(), 3u);

    // Asked first, as the level list does: the running page is paused and needs confirmation.
    EXPECT_TRUE(page->IsRunning());
    page->SetActiveTraining(&Record(1));

    // Level 1, an exhale of 1 s and (1 + 1 + 1 + 1) × 3 = 12 s on the clock: while the event is
    // raised the page still stands at the old level's values. The single entry also shows that the
    // change raises it once.
    EXPECT_EQ(raised, (Strings { "1 1 00:12" }));
    EXPECT_EQ(page->ActiveTraining(), &Record(1));
    EXPECT_EQ(Caption(), "Level #2");
    EXPECT_EQ(Counter(SectorType::Breath), "3");
    EXPECT_EQ(Counter(SectorType::HoldIn), "2");
    EXPECT_EQ(Counter(SectorType::Exhale), "4");
    EXPECT_EQ(Counter(SectorType::HoldOut), "5");
    // (3 + 2 + 4 + 5) × 2 = 28 s, the new level's full time.
    EXPECT_EQ(Clock(), "00:28");
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_TRUE(SectorOf(SectorType::Breath).IsPaused());
    EXPECT_FALSE(AnyRunning());
    EXPECT_EQ(ShownButton(), "play");
    EXPECT_FALSE(page->IsRunning());

    // Rebuilt twice in this frame: the first rows and those of the old level's reset are going.
    EXPECT_EQ(Rows().size(), 9u);
    // The items are already the new three, while nine rows hang in the scene until the next frame:
    // three from loading, three from the old level's reset and three for the new level.
    EXPECT_EQ(Checklist().items.size(), 3u);
    Step();
    EXPECT_EQ(Rows(), (Strings { "1", "2", "3" }));
    auto& items = Checklist().items;
    // Each item has to sit on the row at its own place; one still tied to a removed row would fail
    // here.
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(&items[i]->Object(), (*Find("Page/Checklist/Rows"))->Children()[i].get());

    Play();
    Step();
    EXPECT_EQ(Caption(), "Inhale");
    EXPECT_NEAR(SectorOf(SectorType::Breath).Duration(), 3 - TrainingTest::FRAME, 1e-6);
}

TEST_F(BreathManagerTest, LevelWithoutRepetitionsNeverFinishes)
{
    AddLevel(1, 0.25f, 0.25f, 0.25f, 0.25f, 0);
    Load();
    Play();
    // Six seconds of frames. A repetition takes 1 s plus at most eight extra frames, about 1.13 s,
    // so five fit and the bound of four below leaves a margin.
    Step(60 * 6);
    EXPECT_GE(page->Repetitions(), 4);
    EXPECT_EQ(Dialog().opened, 0);
    EXPECT_EQ(TotalTime(), 0.0f);
    EXPECT_TRUE(AnyRunning());
}

TEST_F(BreathManagerTest, VisibilityShowsAndHidesThePage)
{
    AddLevel(1, 1, 1, 1, 1, 1);
    Load();
    // Being transparent is not enough: a hidden page must not take input either, so the input
    // flags are checked along with alpha.
    page->Visibility(false);
    auto& group = Get<Engine::CanvasGroup>("Page");
    EXPECT_EQ(group.alpha, 0.0f);
    EXPECT_FALSE(group.interactable);
    page->Visibility(true);
    EXPECT_EQ(group.alpha, 1.0f);
    EXPECT_TRUE(group.blocksRaycasts);
}

// The walking and push-up modes differ from the simple one only by their kind.
class BreathModeTest : public BreathManagerTest, public testing::WithParamInterface<std::pair<const char*, CountDown>> { };

TEST_P(BreathModeTest, IsRunningPausesARunningPageAndAnswersTrueOnce)
{
    auto& level = AddLevel(1, 1, 2, 3, 4, 1);
    Load(GetParam().first);
    EXPECT_EQ(page->Type(), GetParam().second);
    EXPECT_FALSE(page->IsRunning());
    Play();
    Step(20);
    // The question has an effect: a running page is paused by it, and so the second call below
    // answers false. Code that only wants to look at the state cannot use it for that.
    EXPECT_TRUE(page->IsRunning());
    EXPECT_EQ(Caption(), "Paused");
    EXPECT_EQ(ShownButton(), "play");
    EXPECT_TRUE(SectorOf(SectorType::Breath).IsPaused());
    EXPECT_FALSE(ClockManager().IsRunning());
    EXPECT_FALSE(page->IsRunning());

    // Same lengths, clock and credited time as the simple mode.
    EXPECT_EQ(Counter(SectorType::HoldOut), "4");
    Play();
    ASSERT_TRUE(RunUntil([&] { return Dialog().isOpen; }));
    // Nothing was credited before in this test, so the total is exactly one training.
    EXPECT_EQ(TotalTime(), level.GetAmount());
    // (1 + 2 + 3 + 4) × 1 = 10 s, back at the full time after the finish.
    EXPECT_EQ(Clock(), "00:10");
}

// The string in each pair is the component name passed to Load and also the suffix of the test's
// name. GoogleTest allows only letters, digits and underscores there, so a name with a namespace
// would not do.
INSTANTIATE_TEST_SUITE_P(Modes, BreathModeTest,
    testing::Values(std::pair { "SimpleBreath", CountDown::Breath }, std::pair { "WalkBreath", CountDown::WalkBreath },
        std::pair { "PushBreath", CountDown::PushUpBreath }),
    [](const auto& info) { return std::string(info.param.first); });

// In a debug build the block runs in a child process that has to die with the given message. With
// NDEBUG it runs in place instead, and then the check on the dialog inside it is the one that
// counts.
TEST_F(BreathManagerTest, StartWithoutASelectedLevelIsAProgrammingError)
{
    // No level at all, so nothing is selected. Debug builds stop at the assertion; release builds
    // log it and keep a page that plays nothing to the end.
    EXPECT_DEBUG_DEATH(
        {
            Load();
            Play();
            Step(30);
            EXPECT_EQ(Dialog().opened, 0);
        },
        "no level record is selected");
}
