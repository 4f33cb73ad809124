#include "app/training/CheckItem.h"
#include "app/training/SimpleBreath.h"
#include "tests/progression/ProgressionScene.h"

namespace ProgressionTest {

class RewardControllerTest : public ProgressionScene {
protected:
    void Finish()
    {
        Reward().SetBreathManager(&Get<Controller::SimpleBreath>("Breath"));
    }
    Controller::RewardController& Reward() { return Get<Controller::RewardController>("Complete"); }
    // Counts the checklist items whose mark is active. The template starts with its mark off, so a
    // fresh list gives 0.
    int Ticks()
    {
        int ticks = 0;
        for (auto& item : Get<Controller::CurrentTrainingController>("Breath/Checklist").items)
            ticks += item->check->ActiveSelf() ? 1 : 0;
        return ticks;
    }
};

TEST_F(RewardControllerTest, TheBreathPageFindsItAndARatingGrantsCountsAndTicks)
{
    AddLevel(1, 10, false, { 2, 3, 5 });
    AddLevel(2, 20);
    Profile(0);
    Load();
    EXPECT_EQ(Get<Controller::SimpleBreath>("Breath").RewardController(), &Reward());
    EXPECT_EQ(Reward().BreathManager(), nullptr);
    Finish();
    // Taken as a baseline, since the profile set up here does not fix the number of days.
    int days = User().trainingDay;
    Reward().CompleteTraining(1);
    EXPECT_EQ(User().experience, 3);
    EXPECT_EQ(BarValue(1), "3/10");
    EXPECT_EQ(User().trainingCount, 1);
    EXPECT_EQ(User().trainingDay, days + 1);
    EXPECT_EQ(Ticks(), 1);

    // A second training on the same day counts once more, the day not again.
    Reward().CompleteTraining(2);
    // Rating 1 gave 3 and rating 2 adds 5, which makes 8 and stays below the need of 10, so level
    // 1 remains the level being trained.
    EXPECT_EQ(User().experience, 8);
    EXPECT_EQ(User().trainingCount, 2);
    EXPECT_EQ(User().trainingDay, days + 1);
    EXPECT_EQ(Ticks(), 2);
}

// The page's level can change between the end of a training and its rating (a level chosen in
// the list meanwhile): the rating still pays the level that was trained.
TEST_F(RewardControllerTest, TheRatingPaysTheLevelTheFinishedTrainingRanWhateverIsSelectedThen)
{
    AddLevel(1, 50, false, { 2, 3, 5 });
    AddLevel(2, 50, false, { 7, 11, 17 });
    Profile(0);
    Load();
    auto& page = Get<Controller::SimpleBreath>("Breath");
    page.SetActiveTraining(&Record(1));
    Finish();
    EXPECT_EQ(Reward().FinishedLevel(), Record(1).data);
    page.SetActiveTraining(&Record(0));
    Reward().CompleteTraining(2);
    EXPECT_EQ(User().experience, 17);
    EXPECT_EQ(User().trainingCount, 1);
    EXPECT_EQ(Ticks(), 1);
    // The next finished training is the one paid next.
    Finish();
    Reward().CompleteTraining(2);
    EXPECT_EQ(User().experience, 22);
}

TEST_F(RewardControllerTest, AZeroRewardStillCountsAndTicks)
{
    AddLevel(1, 10, false, { 0, 0, 0 });
    Profile(4);
    Load();
    Finish();
    Reward().CompleteTraining(0);
    EXPECT_EQ(User().experience, 4);
    EXPECT_EQ(User().trainingCount, 1);
    EXPECT_EQ(Ticks(), 1);
}

TEST_F(RewardControllerTest, ARatingWithoutARewardRowIsLoggedOnceAndGrantsNothing)
{
    // Two rewards make rows for ratings 0 and 1 only, so rating 2 finds none.
    AddLevel(1, 10, false, { 2, 3 });
    Profile(4);
    Load();
    Finish();
    int days = User().trainingDay;
    Reward().CompleteTraining(2);
    Reward().CompleteTraining(2);
    EXPECT_EQ(User().experience, 4);
    EXPECT_EQ(User().trainingCount, 0);
    EXPECT_EQ(User().trainingDay, days);
    EXPECT_EQ(Ticks(), 0);
    EXPECT_EQ(sandbox.LinesContaining("level 1 has no reward row for rating 2").size(), 1u);
    // The other ratings still work.
    Reward().CompleteTraining(0);
    // Rating 0 adds its 2 to the untouched 4.
    EXPECT_EQ(User().experience, 6);
}

}
