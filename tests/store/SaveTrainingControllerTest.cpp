/*
 * Checks how the level list is built by joining a catalogue of levels with stored record files,
 * how it gets back to one selected open level, and how changes reach the disk. A test sets the
 * catalogue, then writes any record files, and touches the list only after that, because the first
 * access is what loads and repairs it. Writes may still be pending when a save call returns, so
 * FinishWrites runs before the folder is inspected. Restart drops the loaded list, and the next
 * access builds it again from the catalogue and the files.
 */
#include "app/store/SaveController.h"
#include "app/store/SaveTrainingController.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <mutex>
#include <numeric>
#include <thread>

namespace Controller::Save {
namespace {

using StoreTest::StoreSandbox;
using Training = SaveTrainingController::Training;

// Counts up from 1, so LevelsUpTo(3) gives 1, 2, 3 and 0 gives an empty list. A negative value
// must not be passed: the cast to size_t would turn it into a huge length.
std::vector<std::int32_t> LevelsUpTo(std::int32_t last)
{
    std::vector<std::int32_t> levels(static_cast<std::size_t>(last));
    std::iota(levels.begin(), levels.end(), 1);
    return levels;
}

// GoogleTest builds a new fixture, and with it a new sandbox, for each test, so files and settings
// made through it belong to one test.
class SaveTrainingControllerTest : public ::testing::Test {
protected:
    // Puts a record file in place as if an earlier run had saved it, going around the controller.
    // It has to run before the list is first read, or the loaded list will not contain the record.
    // Without a fileName the level number names the file; passing one allows a second file for the
    // same level.
    void Store(std::int32_t level, bool isOpen, bool isSelected, bool isReached, std::string fileName = {})
    {
        Training record(fileName.empty() ? std::to_string(level) : fileName);
        record.level = level;
        record.isOpen = isOpen;
        record.isSelected = isSelected;
        record.isReached = isReached;
        auto bytes = record.Encode();
        // A fatal check in a helper leaves the helper alone, not the calling test, which would
        // carry on without this file.
        ASSERT_TRUE(bytes);
        StoreSandbox::WriteBytes(sandbox.Folder("Trainings") / (record.fileName + ".data"), *bytes);
    }

    // Reads a record back from disk, independently of the list in memory. Call FinishWrites first
    // if a save may be pending. A failed decode marks the test as failed and yields a default
    // record, so the caller's later checks still run.
    Training Stored(const std::string& fileName)
    {
        auto decoded = Training::Decode(StoreSandbox::ReadBytes(sandbox.Folder("Trainings") / (fileName + ".data")));
        // The streamed message is evaluated only when the check fails, so GetError is not called
        // on a successful result.
        EXPECT_TRUE(decoded) << fileName << ": " << decoded.GetError().message;
        return decoded ? *decoded : Training {};
    }

    // The list as level numbers, and the levels with each flag set.
    static std::vector<std::int32_t> Levels(bool Training::*flag = nullptr)
    {
        // The flag is a pointer to a bool member: Levels(&Training::isOpen) keeps the open
        // records, while the null default keeps them all. List order is preserved, so comparing
        // the result also checks the sorting.
        std::vector<std::int32_t> levels;
        for (const Training& record : SaveTrainingController::List) {
            if (!flag || record.*flag)
                levels.push_back(record.level);
        }
        return levels;
    }

    StoreSandbox sandbox;
};

TEST_F(SaveTrainingControllerTest, FirstStartMakesOneRecordPerLevelAndOpensAndSelectsTheFirst)
{
    auto catalogue = sandbox.UseCatalogue(LevelsUpTo(20));
    EXPECT_EQ(Levels(), LevelsUpTo(20));
    for (const Training& record : SaveTrainingController::List) {
        // The catalogue was given levels 1 to 20 in order, so the entry for a level sits at index
        // level - 1.
        EXPECT_EQ(record.data, catalogue[std::size_t(record.level - 1)]);
        EXPECT_EQ(record.fileName, std::to_string(record.level));
        EXPECT_FALSE(record.isReached);
    }
    EXPECT_EQ(Levels(&Training::isOpen), std::vector<std::int32_t> { 1 });
    EXPECT_EQ(Levels(&Training::isSelected), std::vector<std::int32_t> { 1 });
    // Compares addresses: the result must be the element inside the list, not a copy, so that
    // edits through it change the list.
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining(), &SaveTrainingController::List[0]);

    // The set-up writes nothing, so a second start builds the same list.
    StoreSandbox::FinishWrites();
    EXPECT_TRUE(StoreSandbox::FileNames(sandbox.Folder("Trainings")).empty());
    sandbox.Restart();
    EXPECT_EQ(Levels(), LevelsUpTo(20));
    EXPECT_EQ(Levels(&Training::isSelected), std::vector<std::int32_t> { 1 });
}

TEST_F(SaveTrainingControllerTest, TheCataloguesFirstAssetIsOpenedEvenWhenItIsNotTheLowestLevel)
{
    // The list is sorted by level while the catalogue keeps the order given here, so the two
    // notions of "first" differ: list[0] is level 1, but level 3 is the one opened and selected.
    sandbox.UseCatalogue({ 3, 1, 2 });
    EXPECT_EQ(Levels(), (std::vector<std::int32_t> { 1, 2, 3 }));
    EXPECT_EQ(Levels(&Training::isOpen), std::vector<std::int32_t> { 3 });
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining()->level, 3);
}

TEST_F(SaveTrainingControllerTest, StoredRecordsGetTheirLevelDataBackAndTheRestAreMadeClosed)
{
    auto catalogue = sandbox.UseCatalogue(LevelsUpTo(20));
    // Levels 1 and 2 come from files and the other 18 are made from the catalogue. Level 2 is
    // already open and selected, so no repair is due and the folder must still hold just these two
    // files at the end.
    Store(1, true, false, true);
    Store(2, true, true, false);

    EXPECT_EQ(Levels(), LevelsUpTo(20));
    EXPECT_EQ(Levels(&Training::isOpen), (std::vector<std::int32_t> { 1, 2 }));
    EXPECT_EQ(Levels(&Training::isReached), std::vector<std::int32_t> { 1 });
    for (const Training& record : SaveTrainingController::List)
        EXPECT_EQ(record.data, catalogue[std::size_t(record.level - 1)]) << "level " << record.level;
    ASSERT_NE(SaveTrainingController::GetSelectedTraining(), nullptr);
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining()->level, 2);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), (std::vector<std::string> { "1.data", "2.data" }));
}

TEST_F(SaveTrainingControllerTest, WithOnlyAStoredSelectedLevelNothingElseOpens)
{
    sandbox.UseCatalogue(LevelsUpTo(20));
    // A stored record means this is no longer a first start, so level 1 must stay closed although
    // it has no file.
    Store(5, true, true, false);
    EXPECT_EQ(Levels(&Training::isOpen), std::vector<std::int32_t> { 5 });
    EXPECT_EQ(Levels(&Training::isSelected), std::vector<std::int32_t> { 5 });
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), std::vector<std::string> { "5.data" });
}

// The cases pin down an order of choice: the highest level both open and selected, else the
// highest open level, else the first level, which is then opened. With level 3 selected but closed
// and levels 1 and 2 open, the result is 2, and level 3 loses its selection without being opened.
TEST_F(SaveTrainingControllerTest, NoneOrSeveralSelectedAreRepairedToTheHighestOpenSelectedLevelAndSaved)
{
    struct Case {
        const char* what;
        std::vector<std::array<bool, 3>> stored; // levels 1.., each isOpen, isSelected, isReached
        std::int32_t selected;
        std::vector<std::int32_t> open;
        // The log line's account of what was found; empty when nothing is repaired.
        std::string found;
    };
    const Case cases[] = {
        // Older writers unselected the old record before selecting the new one.
        { "none selected: the highest open level", { { true, false, true }, { true, false, true }, { true, false, false } }, 3,
            { 1, 2, 3 }, "no level record was selected" },
        { "none selected, open above closed", { { false, false, false }, { false, false, false }, { true, false, false } }, 3, { 3 },
            "no level record was selected" },
        { "nothing open: the first level", { { false, false, false } }, 1, { 1 }, "no level record was selected" },
        // A crash between the two writes of a change: the new record selected, the old not yet
        // unselected. Either is a right answer; the higher one is kept, never a level below both.
        { "two selected, the new one higher", { { true, true, true }, { true, false, true }, { true, true, false } }, 3,
            { 1, 2, 3 }, "the level records had level 1, 3 selected" },
        { "two selected, an open level above them", { { true, true, true }, { true, false, true }, { true, true, true }, { true, false, false } },
            3, { 1, 2, 3, 4 }, "the level records had level 1, 3 selected" },
        { "three selected", { { true, true, true }, { true, true, true }, { true, true, false }, { false, false, false } }, 3,
            { 1, 2, 3 }, "the level records had level 1, 2, 3 selected" },
        { "selected but not open", { { true, false, true }, { true, false, false }, { false, true, false } }, 2, { 1, 2 },
            "the level records had level 3 selected, which is not open" },
        { "one open and one closed selected", { { true, true, false }, { false, false, false }, { false, false, false }, { false, true, false } },
            1, { 1 }, "the level records had level 1, 4 selected" },
        { "one selected open level is left as it is", { { true, false, true }, { true, true, false } }, 2, { 1, 2 }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one sandbox, so the previous case's files, loaded list and log lines are
        // cleared before new files are stored.
        std::filesystem::remove_all(sandbox.Folder("Trainings"));
        sandbox.Restart();
        sandbox.ClearLines();
        sandbox.UseCatalogue(LevelsUpTo(5));
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            Store(std::int32_t(i + 1), c.stored[i][0], c.stored[i][1], c.stored[i][2]);
        // The snapshot must come before the first list access below, since that access may already
        // rewrite files.
        auto before = StoreSandbox::FileNames(sandbox.Folder("Trainings"));
        std::vector<std::vector<std::uint8_t>> storedBytes;
        for (auto& name : before)
            storedBytes.push_back(StoreSandbox::ReadBytes(sandbox.Folder("Trainings") / name));

        ASSERT_NE(SaveTrainingController::GetSelectedTraining(), nullptr);
        EXPECT_EQ(SaveTrainingController::GetSelectedTraining()->level, c.selected);
        EXPECT_EQ(Levels(&Training::isSelected), std::vector<std::int32_t> { c.selected });
        EXPECT_EQ(Levels(&Training::isOpen), c.open);
        StoreSandbox::FinishWrites();
        auto lines = sandbox.LinesContaining("selected level");
        if (c.found.empty()) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            // Nothing was repaired, so nothing was written.
            EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), before);
            for (std::size_t i = 0; i < before.size(); ++i)
                EXPECT_EQ(StoreSandbox::ReadBytes(sandbox.Folder("Trainings") / before[i]), storedBytes[i]) << before[i];
            continue;
        }
        // Fatal, because the next line indexes the result. A failure here also skips the remaining
        // cases.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], c.found + "; selected level " + std::to_string(c.selected));
        // Every record the repair changed is on disk, so the next start finds the same.
        for (const Training& record : SaveTrainingController::List) {
            auto file = sandbox.Folder("Trainings") / (record.fileName + ".data");
            // Levels beyond the stored ones are made in memory and have no file. That is fine as
            // long as they are not selected, since a selection without a file would be lost at the
            // next start.
            if (!std::filesystem::exists(file)) {
                EXPECT_FALSE(record.isSelected) << record.level;
                continue;
            }
            Training saved = Stored(record.fileName);
            EXPECT_EQ(saved.isSelected, record.isSelected) << record.level;
            EXPECT_EQ(saved.isOpen, record.isOpen) << record.level;
        }
        // Cleared so that a matching line found below can only come from the second load, which
        // must find nothing left to repair.
        sandbox.ClearLines();
        sandbox.Restart();
        EXPECT_EQ(Levels(&Training::isSelected), std::vector<std::int32_t> { c.selected });
        EXPECT_TRUE(sandbox.LinesContaining("selected level").empty());
    }
}

TEST_F(SaveTrainingControllerTest, ASelectionChangeReachesTheDiskNewRecordFirst)
{
    sandbox.UseCatalogue(LevelsUpTo(3));
    auto& list = *SaveTrainingController::List;
    // Gives all three levels a file first. Level 1 is the selected one, from the first start.
    for (Training& record : list) {
        record.isOpen = true;
        SaveTrainingController::Save(record);
    }
    // These writes must be done before the hook goes in, or their opening of level 1 would be
    // recorded too.
    StoreSandbox::FinishWrites();
    auto folder = sandbox.Folder("Trainings");
    // The new record's write is slowed down: a writer without an order writes the old one first.
    // When the old record's write begins, the new one must be on disk, selected.
    std::vector<std::string> seen;
    std::mutex seenMutex;
    Engine::AtomicFile::SetOpenFunction([&](const std::filesystem::path& path, int flags, mode_t mode) {
        std::string name = path.filename().string();
        // The names being opened start with a dot and have more after ".data.", so they differ
        // from the finished 3.data that the hook reads. Seeing the selection there means the new
        // record is completely in place.
        if (name.starts_with(".3.data."))
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (name.starts_with(".1.data.")) {
            auto decoded = Training::Decode(StoreSandbox::ReadBytes(folder / "3.data"));
            std::lock_guard lock(seenMutex);
            seen.push_back(decoded && decoded->isSelected ? "3 selected" : "3 not selected");
        }
        return ::open(path.c_str(), flags, mode);
    });
    // The flags are changed in memory first; SaveSelection then takes the newly selected record
    // followed by the old one.
    list[0].isSelected = false;
    list[2].isSelected = true;
    SaveTrainingController::SaveSelection(list[2], list[0]);
    // Waiting here ends the hook's use of the locals it captured by reference, and lets seen be
    // read below without the lock.
    StoreSandbox::FinishWrites();
    Engine::AtomicFile::SetOpenFunction({});
    EXPECT_EQ(seen, std::vector<std::string> { "3 selected" });
    EXPECT_FALSE(Stored("1").isSelected);
    EXPECT_TRUE(Stored("3").isSelected);
}

TEST_F(SaveTrainingControllerTest, ARecordOfAnUnknownLevelIsLeftOutButKeptOnDisk)
{
    sandbox.UseCatalogue(LevelsUpTo(3));
    Store(2, true, true, false);
    // The catalogue ends at level 3, so this record has no level data to join. It must be reported
    // in one log line naming its file, and the file must survive.
    Store(99, true, false, false);
    EXPECT_EQ(Levels(), LevelsUpTo(3));
    auto lines = sandbox.LinesContaining("level 99");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("99.data"), std::string::npos) << lines[0];
    StoreSandbox::FinishWrites();
    EXPECT_TRUE(Stored("99").isOpen);
}

TEST_F(SaveTrainingControllerTest, EveryRecordOfALevelGetsItsData)
{
    auto catalogue = sandbox.UseCatalogue(LevelsUpTo(3));
    Store(2, true, true, false);
    Store(2, true, false, true, "2-copy");
    // Levels 1 and 3 are made and level 2 has two files, which gives four records.
    ASSERT_EQ(SaveTrainingController::List.size(), 4u);
    for (const Training& record : SaveTrainingController::List)
        EXPECT_EQ(record.data, catalogue[std::size_t(record.level - 1)]);
    // Equal levels keep their order; only the selected one is returned.
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining()->fileName, "2");
}

// A long ladder with records stored for some of its levels, in no order, and a level that two
// assets share: every level gets one record (the shared one the later asset's data), sorted.
TEST_F(SaveTrainingControllerTest, ALongLadderJoinsItsStoredRecordsAndAssetsOfOneLevelShareTheirRecord)
{
    auto levels = LevelsUpTo(500);
    levels.push_back(250);
    auto catalogue = sandbox.UseCatalogue(levels);
    // Starts at 1 in steps of 3, which makes 167 records. As 7 and 500 share no factor, the
    // formula scatters them without repeats: 1 gives level 8, the selected one, 4 gives 29 and 499
    // gives 494.
    for (std::int32_t level = 1; level <= 500; level += 3)
        Store(level * 7 % 500 + 1, true, level == 1, true);
    ASSERT_EQ(Levels(), LevelsUpTo(500));
    // Index 249 holds the first asset of level 250 and the last entry holds the second, whose data
    // must win.
    for (const Training& record : SaveTrainingController::List)
        EXPECT_EQ(record.data, record.level == 250 ? catalogue.back() : catalogue[std::size_t(record.level - 1)]) << record.level;
    EXPECT_EQ(Levels(&Training::isReached).size(), 167u);
    EXPECT_EQ(Levels(&Training::isOpen), Levels(&Training::isReached)) << "nothing opens by itself once records are stored";
}

TEST_F(SaveTrainingControllerTest, GetSelectedTrainingReturnsTheFirstSelectedRecordOrNone)
{
    sandbox.UseCatalogue(LevelsUpTo(4));
    auto& list = *SaveTrainingController::List;
    // Edits to the loaded list are not repaired on access, so a list with no selection gives null.
    for (auto& record : list)
        record.isSelected = false;
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining(), nullptr);
    // Set in reverse to show that list position decides, not the order in which the flags were
    // set.
    list[3].isSelected = true;
    list[1].isSelected = true;
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining(), &list[1]);
}

TEST_F(SaveTrainingControllerTest, SaveWritesTheRecordUnderItsLevelNumber)
{
    sandbox.UseCatalogue({ 12, 13 });
    // Levels start at 12 here, so index and level differ and a file named after the index would be
    // noticed.
    Training& record = SaveTrainingController::List[0];
    EXPECT_EQ(record.level, 12);
    record.isReached = true;
    SaveTrainingController::Save(record);
    SaveTrainingController::List[1].isOpen = true;
    SaveTrainingController::Save(SaveTrainingController::List[1]);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), (std::vector<std::string> { "12.data", "13.data" }));
    EXPECT_TRUE(Stored("12").isReached);
    // The selection was set in memory by the first start; saving writes the whole record, so it
    // reaches the disk together with isReached.
    EXPECT_TRUE(Stored("12").isSelected);
    EXPECT_TRUE(Stored("13").isOpen);

    sandbox.Restart();
    EXPECT_TRUE(SaveTrainingController::List[0].isReached);
    EXPECT_TRUE(SaveTrainingController::List[1].isOpen);
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining()->level, 12);
}

}
}
