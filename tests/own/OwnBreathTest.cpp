#include "tests/own/OwnPageScene.h"

#include <gtest/gtest.h>

using Own::BreathPattern;
using Own::LengthUnit;
using Own::OwnPatterns;
using Strings = std::vector<std::string>;

namespace {

class OwnBreathTest : public OwnTest::OwnPageScene { };

}

TEST_F(OwnBreathTest, AFreshProfileShowsTheFirstPresetReady)
{
    Load();
    EXPECT_EQ(page->Type(), Core::CountDown::Own);
    EXPECT_EQ(TextOf("Page/Caption"), "Box");
    EXPECT_EQ(TextOf("Page/Summary"), "4 \u00b7 4 \u00b7 4 \u00b7 4   10 \u00d7 00:16 = 02:40");
    EXPECT_EQ(TextOf("Page/Clock"), "02:40");
    EXPECT_EQ(TextOf("Page/Inhale/Counter"), "4");
    EXPECT_FALSE(page->IsRunning());
}

TEST_F(OwnBreathTest, APracticeSkipsZeroPhasesCreditsItsTimeAndTheDayAndNothingElse)
{
    Load();
    OwnPatterns::Add({ "Short", { 2, 0, 3, 1 }, LengthUnit::Repetitions, 2 });
    page->Choose(4);
    EXPECT_EQ(TextOf("Page/Clock"), "00:06");
    auto& profile = Profile();
    float timeBefore = profile.amountTrainingTime;
    int dayBefore = profile.trainingDay;
    int experienceBefore = profile.experience;
    int countBefore = profile.trainingCount;
    Played();

    Play();
    ASSERT_TRUE(RunUntil([&] { return CompleteOpen(); }));
    // The hold after the inhale has length 0: no caption and no cue for it.
    EXPECT_EQ(captions, (Strings { "Inhale", "Exhale", "Hold out", "Inhale", "Exhale", "Hold out", "Short" }));
    EXPECT_EQ(Played(), (Strings { "sounds/chimes/breath", "sounds/chimes/exhale", "sounds/chimes/holdOut", "sounds/chimes/breath", "sounds/chimes/exhale", "sounds/chimes/holdOut" }));
    EXPECT_EQ(TextOf("Complete/Name"), "Short");
    EXPECT_EQ(TextOf("Complete/Length"), "2 \u00d7 00:03 = 00:06");
    EXPECT_FLOAT_EQ(profile.amountTrainingTime, timeBefore + 6);
    EXPECT_EQ(profile.trainingDay, dayBefore + 1);
    EXPECT_EQ(profile.experience, experienceBefore);
    EXPECT_EQ(profile.trainingCount, countBefore);
    // Ready for the next practice, at full length.
    EXPECT_EQ(TextOf("Page/Clock"), "00:06");
    EXPECT_EQ(TextOf("Page/Inhale/Counter"), "1");
    EXPECT_FALSE(page->IsRunning());
}

TEST_F(OwnBreathTest, APauseShowsThePausedCaptionAndTheResumeReplaysNoCue)
{
    Load();
    Play();
    RunUntil([] { return false; }, 1);
    EXPECT_EQ(Played(), (Strings { "sounds/chimes/breath" }));
    ASSERT_TRUE(page->IsRunning());
    EXPECT_EQ(TextOf("Page/Caption"), "Paused");
    EXPECT_FALSE(page->IsRunning());
    Play();
    RunUntil([] { return false; }, 0.5);
    EXPECT_EQ(TextOf("Page/Caption"), "Inhale");
    EXPECT_EQ(Played(), Strings {});
}

TEST_F(OwnBreathTest, ChoosingAnotherPatternDropsThePracticeUnderWay)
{
    Load();
    Play();
    RunUntil([] { return false; }, 5);
    page->Choose(1);
    EXPECT_FALSE(page->IsRunning());
    EXPECT_EQ(TextOf("Page/Caption"), "4-7-8");
    EXPECT_EQ(TextOf("Page/HoldIn/Counter"), "7");
    EXPECT_EQ(TextOf("Page/Clock"), "01:16");
    EXPECT_EQ(OwnPatterns::Chosen()->name, "4-7-8");
}

TEST_F(OwnBreathTest, WithNoPatternLeftThePlayButtonPlaysNothing)
{
    Load();
    while (!OwnPatterns::Set().patterns.empty())
        OwnPatterns::Remove(0);
    page->Refresh();
    EXPECT_EQ(TextOf("Page/Caption"), "Add a pattern");
    Play();
    RunUntil([] { return false; }, 1);
    EXPECT_FALSE(page->IsRunning());
    EXPECT_EQ(Played(), Strings {});
}
