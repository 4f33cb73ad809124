/*
 * Checks how experience turns into reached and opened levels, how a tapped level becomes the
 * selected one, and how both reach the disk. Experience goes in through AddExperience() and
 * choices through Tap(); the results are read from the rows, the records, the profile and the
 * shared call list. Stored state is checked by finishing the background writes and then restarting
 * the store or decoding a record's file. Two tests also replace the function that opens files, to
 * slow down or fail the write of one record and so make the order of writes visible.
 */
#include "tests/progression/ProgressionScene.h"

#include "engine/services/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include <fcntl.h>

namespace ProgressionTest {

using Controller::Save::SaveUserController;

// Notes every row's update and unlock after the row's own handlers, with the profile's experience
// and the flags at that moment.
class TrainingControllerTest : public ProgressionScene {
protected:
    // Call after Load(), when the rows exist. The handlers are added behind those the rows already
    // have, so each entry shows the state the row's own handling has left.
    void Watch()
    {
        // The scene's list is a plain scroll view: every level has its row.
        for (std::size_t index = 0; index < Ladder().levels.size(); ++index) {
            Model::LevelItem* row = Ladder().RowAt(index);
            // Copied into the handlers, because this local is gone by the time they run.
            int level = row->Training()->level;
            row->update += [level](int need, int current) {
                Calls().push_back("update " + std::to_string(level) + " " + std::to_string(need) + " " + std::to_string(current));
            };
            // `previous` is the row whose level was just reached. Record(level - 1) turns a level
            // number into a position, which holds because the tests number their levels from 1
            // without gaps.
            row->unlock += [this, level](Model::LevelItem* previous) {
                Calls().push_back("unlock " + std::to_string(level) + " by " + std::to_string(previous->Training()->level)
                    + (previous->Training()->isReached ? " reached" : "") + (Record(level - 1).isOpen ? " open" : "")
                    + " experience " + std::to_string(User().experience));
            };
        }
    }
};

TEST_F(TrainingControllerTest, BuildsOneRowPerLevelNamedByItsNumber)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    AddLevel(3, 30);
    // One point short of the need of 10: the bar is filled to 9 / 10 = 0.9 and level 2 stays
    // locked.
    Profile(9);
    Load();
    ASSERT_EQ(Ladder().levels.size(), 3u);
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(1));
    EXPECT_EQ(Row(1).level->text, "1");
    EXPECT_EQ(Row(1).State(), Model::LevelItem::LevelSate::Open);
    EXPECT_NEAR(Bar(1), 0.9f, 1e-6);
    EXPECT_EQ(BarValue(1), "9/10");
    for (const char* part : { "Number", "Track", "Bar", "BarValue", "Selected" })
        EXPECT_TRUE(Shown(Row(1), part)) << part;
    EXPECT_FALSE(Shown(Row(1), "Lock"));

    // A locked row shows only its lock marker, and cannot be tapped.
    EXPECT_EQ(Row(2).State(), Model::LevelItem::LevelSate::Lock);
    EXPECT_EQ(Row(2).level->text, "2");
    for (const char* part : { "Number", "Track", "Bar", "BarValue", "Selected" })
        EXPECT_FALSE(Shown(Row(2), part)) << part;
    EXPECT_FALSE(Badge(2));
    EXPECT_TRUE(Shown(Row(2), "Lock"));
    EXPECT_FALSE(Row(2).button->enabled);
    // Sends an update straight to the locked row; its bar text must stay empty, as updates also go
    // to locked rows.
    Row(2).update.Invoke(20, 5);
    EXPECT_EQ(BarValue(2), "");
}

TEST_F(TrainingControllerTest, ExperienceBelowTheNeedIsStoredAndToldToEveryUnreachedRow)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    Profile(4);
    Load();
    Watch();
    Ladder().AddExperience(5);
    // 4 + 5 = 9 stays below 10. Row 2 is told as well although it is locked, with its own need of
    // 20 and the same total.
    EXPECT_EQ(Calls(), (std::vector<std::string> { "update 1 10 9", "update 2 20 9" }));
    EXPECT_EQ(User().experience, 9);
    EXPECT_EQ(BarValue(1), "9/10");
    EXPECT_FALSE(Record(0).isReached);
    EXPECT_FALSE(Record(1).isOpen);
}

TEST_F(TrainingControllerTest, ReachingALevelOpensTheNextDropsTheSurplusAndRunsInOrder)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    AddLevel(3, 30);
    Profile(8);
    Load();
    Watch();
    // 8 + 5 = 13 passes the need of 10. The entries show the order: level 1 is marked reached and
    // level 2 open first, then the unlock runs while the profile still holds 8, and the update
    // with 0 comes last.
    Ladder().AddExperience(5);
    // The row's own unlock (with the analytics event) runs before the watcher.
    EXPECT_EQ(Calls(), (std::vector<std::string> { R"(open_level {"level_number":2})", "unlock 2 by 1 reached open experience 8", "update 1 10 0" }));
    // The 3 points above the need are not carried over to level 2.
    EXPECT_EQ(User().experience, 0);
    EXPECT_TRUE(Record(0).isReached);
    EXPECT_TRUE(Record(1).isOpen);
    EXPECT_FALSE(Record(2).isOpen);
    EXPECT_EQ(Row(1).State(), Model::LevelItem::LevelSate::Reached);
    EXPECT_EQ(Bar(1), 1.0f);
    EXPECT_FALSE(Shown(Row(1), "BarValue"));
    EXPECT_EQ(Row(2).State(), Model::LevelItem::LevelSate::Open);
    for (const char* part : { "Number", "Track", "Bar", "BarValue" })
        EXPECT_TRUE(Shown(Row(2), part)) << part;
    EXPECT_FALSE(Shown(Row(2), "Lock"));
    EXPECT_EQ(BarValue(2), "0/20");
    EXPECT_TRUE(Badge(2));
    EXPECT_EQ(Row(2).notify->text->text, "!");
    EXPECT_TRUE(Row(2).button->enabled);

    // Records are written in the background, so the writes have to finish before the restart reads
    // the files.
    StoreTest::StoreSandbox::FinishWrites();
    Restart();
    EXPECT_TRUE(Record(0).isReached);
    EXPECT_TRUE(Record(1).isOpen);
    EXPECT_EQ(SaveUserController::Model->experience, 0);
}

TEST_F(TrainingControllerTest, ATotalEqualToTheNeedReachesAndTwoLevelsWorthReachOnlyOne)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    AddLevel(3, 30);
    Profile(0);
    Load();
    // 0 + 10 equals the need, and that is enough to reach the level.
    Ladder().AddExperience(10);
    EXPECT_TRUE(Record(0).isReached);
    // 100 would cover the needs of 20 and 30 together, yet one call reaches one level and the rest
    // is dropped.
    Ladder().AddExperience(100);
    EXPECT_TRUE(Record(1).isReached);
    EXPECT_TRUE(Record(2).isOpen);
    EXPECT_FALSE(Record(2).isReached);
    EXPECT_EQ(User().experience, 0);
    EXPECT_EQ(BarValue(3), "0/30");
}

TEST_F(TrainingControllerTest, TheLastRowAndAFullyReachedLadder)
{
    AddLevel(1, 10);
    Profile(0);
    Load();
    Watch();
    // There is no next row to open, so neither an unlock nor an analytics event is recorded, but
    // the level is still reached and the 12 points become 0.
    Ladder().AddExperience(12);
    EXPECT_EQ(Calls(), (std::vector<std::string> { "update 1 10 0" }));
    EXPECT_TRUE(Record(0).isReached);
    EXPECT_EQ(User().experience, 0);

    Calls().clear();
    // With no unreached row left nobody is told, but the points still add up: 4 + 4 = 8.
    Ladder().AddExperience(4);
    Ladder().AddExperience(4);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(User().experience, 8);
}

TEST_F(TrainingControllerTest, ANewProfileGetsTheGrantsOnceAndTheSecondStartNone)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    AddLevel(3, 30);
    Profile(0, false);
    // Done by hand and not with Load(), which would clear the call list after the first frame and
    // lose the event checked below.
    UseCatalogue();
    ASSERT_TRUE(Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(SCENE)));
    loop.Step(FRAME);
    // 3, then 9, then 18 reaches level 1 (need 10) and drops 8, then 12 toward level 2.
    EXPECT_EQ(Calls(), (std::vector<std::string> { R"(open_level {"level_number":2})" }));
    EXPECT_TRUE(User().isLevelUpdate);
    EXPECT_TRUE(Record(0).isReached);
    EXPECT_TRUE(Record(1).isOpen);
    EXPECT_EQ(User().experience, 12);
    EXPECT_EQ(BarValue(2), "12/20");
    EXPECT_TRUE(Badge(2));

    StoreTest::StoreSandbox::FinishWrites();
    Restart();
    EXPECT_TRUE(SaveUserController::Model->isLevelUpdate);
    // The rows of the first scene still point at records from before the restart, so the second
    // start needs a scene and a loop of its own.
    Engine::Scene second;
    Engine::FrameLoop secondLoop { second };
    Calls().clear();
    ASSERT_TRUE(Engine::SceneLoader::LoadObject(second, second.Root(), Engine::Json::parse(SCENE)));
    secondLoop.Step(FRAME);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SaveUserController::Model->experience, 12);
    // A second round of grants would show here: 12 + 3 + 6 = 21 passes level 2's need of 20 and
    // would open level 3.
    EXPECT_FALSE(Controller::Save::SaveTrainingController::List->at(2).isOpen);
}

TEST_F(TrainingControllerTest, TappingSelectsAtOnceWhileNothingRuns)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    Profile(0);
    Load();
    // Reaches level 1 exactly and so opens level 2, which can then be tapped.
    Ladder().AddExperience(10);
    Calls().clear();
    Tap(2);
    EXPECT_FALSE(Open("ChangeLevelConfirm"));
    // All pages are asked before the first one gets the new level, so a refusal cannot leave them
    // on different levels.
    EXPECT_EQ(Calls(), (std::vector<std::string> { "Simple running?", "Control running?", "Walk running?", "Simple set 2", "Control set 2", "Walk set 2" }));
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(2));
    EXPECT_FALSE(Record(0).isSelected);
    EXPECT_TRUE(Record(1).isSelected);
    EXPECT_FALSE(Shown(Row(1), "Selected"));
    EXPECT_TRUE(Shown(Row(2), "Selected"));
    // The badge that came with the opening is gone once the level has been chosen.
    EXPECT_FALSE(Badge(2));
    StoreTest::StoreSandbox::FinishWrites();
    Restart();
    EXPECT_EQ(Controller::Save::SaveTrainingController::GetSelectedTraining()->level, 2);
}

TEST_F(TrainingControllerTest, TappingWhileAPageRunsAsksAndDecliningKeepsTheLevel)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    Profile(0);
    Load();
    Ladder().AddExperience(10);
    Page("Control").running = true;
    Calls().clear();
    Tap(2);
    // The query stops at the first page that runs.
    EXPECT_EQ(Calls(), (std::vector<std::string> { "Simple running?", "Control running?" }));
    EXPECT_TRUE(Open("ChangeLevelConfirm"));
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(1));

    Get<Controller::ConfirmationDialog>("ChangeLevelConfirm").Decline();
    EXPECT_FALSE(Open("ChangeLevelConfirm"));
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(1));
    // Declining leaves the tapped row as the pending one; the selected row and the records' flags
    // do not move.
    EXPECT_EQ(Ladder().PendingLevel(), &Row(2));
    EXPECT_TRUE(Record(0).isSelected);
    EXPECT_FALSE(Record(1).isSelected);

    // The first query used up Control's flag, so another page has to run for the second tap to ask
    // again.
    Page("Walk").running = true;
    Tap(2);
    // Removes the second tap's questions. What follows shows that accepting sets the pages without
    // asking them again.
    Calls().clear();
    Get<Controller::ConfirmationDialog>("ChangeLevelConfirm").Accept();
    EXPECT_FALSE(Open("ChangeLevelConfirm"));
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(2));
    EXPECT_EQ(Calls(), (std::vector<std::string> { "Simple set 2", "Control set 2", "Walk set 2" }));
}

TEST_F(TrainingControllerTest, TappingTheSelectedRowReselectsItAndResetsEveryPage)
{
    AddLevel(1, 10);
    Profile(0);
    Load();
    Tap(1);
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(1));
    EXPECT_TRUE(Record(0).isSelected);
    EXPECT_TRUE(Shown(Row(1), "Selected"));
    EXPECT_EQ(Calls().back(), "Walk set 1");
}

// The record of `level` as its file holds it.
Controller::Save::Training StoredLevel(StoreTest::StoreSandbox& sandbox, int level)
{
    // The file is named after the level number, so this suits records the store made itself. It
    // reads what is on disk now; finish the writes first for a settled answer.
    auto decoded = Controller::Save::Training::Decode(
        StoreTest::StoreSandbox::ReadBytes(sandbox.Folder("Trainings") / (std::to_string(level) + ".data")));
    // EXPECT and not ASSERT, because a fatal check returns without a value and does not compile in
    // a function that returns one. On failure the caller gets a default record.
    EXPECT_TRUE(decoded) << level << ": " << decoded.GetError().message;
    return decoded ? *decoded : Controller::Save::Training {};
}

TEST_F(TrainingControllerTest, ALevelChangeWritesTheNewLevelBeforeTheOldOneIsUnselected)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    Profile(0);
    Load();
    Ladder().AddExperience(10);
    // Opening level 2 has queued writes too; they must be done before the hook is set, or they
    // would be noted along with those of the tap.
    StoreTest::StoreSandbox::FinishWrites();
    auto folder = sandbox.Folder("Trainings");
    // The new record's write is slowed down, so that a writer without an order would unselect the
    // old record first: a crash then would leave no level selected.
    std::vector<std::string> seen;
    // The hook may run on a writer's thread, so the list it fills is guarded.
    std::mutex seenMutex;
    Engine::AtomicFile::SetOpenFunction([&](const std::filesystem::path& path, int flags, mode_t mode) {
        std::string name = path.filename().string();
        if (name.starts_with(".2.data."))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The prefix matches the temporary file opened for level 1's record. At that moment the
        // finished file of level 2 is read, which shows whether the new selection was already
        // stored.
        if (name.starts_with(".1.data.")) {
            std::lock_guard lock(seenMutex);
            seen.push_back(StoredLevel(sandbox, 2).isSelected ? "2 selected on disk" : "2 not selected on disk");
        }
        return ::open(path.c_str(), flags, mode);
    });
    Tap(2);
    // The hook refers to locals of this test, so the writes must finish before it is removed;
    // after that `seen` can be read without the lock.
    StoreTest::StoreSandbox::FinishWrites();
    Engine::AtomicFile::SetOpenFunction({});
    // A single entry also shows that the old record was written once for this change.
    EXPECT_EQ(seen, std::vector<std::string> { "2 selected on disk" });
    EXPECT_FALSE(StoredLevel(sandbox, 1).isSelected);
    EXPECT_TRUE(StoredLevel(sandbox, 2).isSelected);
}

TEST_F(TrainingControllerTest, AChangeWhoseWriteFailedIsStoredLaterAndABackAndForthEndsOnTheLastChoice)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    AddLevel(3, 30);
    Profile(0);
    Load();
    Ladder().AddExperience(10);
    // Reaches level 2 and opens level 3, so the test can move between all three rows.
    Ladder().AddExperience(20);
    StoreTest::StoreSandbox::FinishWrites();
    auto folder = sandbox.Folder("Trainings");
    // Atomic because the test changes it while writes may be running on another thread.
    std::atomic<bool> full = true;
    Engine::AtomicFile::SetOpenFunction([&](const std::filesystem::path& path, int flags, mode_t mode) {
        // Fails just the write of level 2's record, in the way open() reports a full disk: -1 with
        // errno set. Other files go through to the real call.
        if (full && path.filename().string().starts_with(".2.data.")) {
            errno = ENOSPC;
            return -1;
        }
        return ::open(path.c_str(), flags, mode);
    });
    // The new level cannot be written, so the old one stays selected on disk.
    Tap(2);
    // Returns although level 2's write failed; the unselecting of level 1 waits behind it and has
    // not reached the disk.
    StoreTest::StoreSandbox::FinishWrites();
    EXPECT_TRUE(StoredLevel(sandbox, 1).isSelected);
    EXPECT_FALSE(StoredLevel(sandbox, 2).isSelected);

    // Back to level 1 and on to 3 once the disk has room: the waiting writes are outdated and
    // must not unselect what the later changes selected.
    full = false;
    Tap(1);
    Tap(3);
    StoreTest::StoreSandbox::FinishWrites();
    Engine::AtomicFile::SetOpenFunction({});
    // Read from the files before the restart, since the store's start repairs stored selections
    // and could hide a wrong one.
    EXPECT_FALSE(StoredLevel(sandbox, 1).isSelected);
    EXPECT_FALSE(StoredLevel(sandbox, 2).isSelected);
    EXPECT_TRUE(StoredLevel(sandbox, 3).isSelected);
    Restart();
    EXPECT_EQ(Controller::Save::SaveTrainingController::GetSelectedTraining()->level, 3);
}

TEST_F(TrainingControllerTest, TheListMarksTheLevelThePagesRunWhenSeveralAreSelected)
{
    AddLevel(1, 10);
    AddLevel(2, 20);
    AddLevel(3, 30);
    // Creates the records before there is a scene, so their flags can be changed before the list
    // is built from them.
    UseCatalogue();
    // As if several records were selected when the list is built (the store's start repairs
    // stored ones, so only a change in memory can do this).
    for (int index : { 1, 2 }) {
        Record(index).isOpen = true;
        Record(index).isSelected = true;
    }
    Record(0).isSelected = false;
    Profile(0);
    // Load() would set the catalogue again; loading by hand builds the list from the records as
    // changed above.
    auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(SCENE));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    // Levels 2 and 3 are both flagged and the store answers with the first. The list must mark the
    // same one, or the pages would run a level that the list does not show as selected.
    EXPECT_EQ(Controller::Save::SaveTrainingController::GetSelectedTraining()->level, 2);
    EXPECT_EQ(Ladder().SelectedLevel(), &Row(2));
}

}
