/*
 * Checks how the training list is built from two sources, the catalogue of levels and the record
 * files on disk, and how its selection is kept. Where records are stored, a test calls
 * UseCatalogue, then Store, and then looks at the list, which shows both sources joined and sorted
 * by level. The controller's writes are queued, so FinishWrites comes before the folder is
 * examined. Restart stands for a new start of the process, after which the list is built again.
 */
#include "app/store/SaveController.h"
#include "app/store/SaveTrainingController.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace Controller::Save {
namespace {

using StoreTest::StoreSandbox;
using Training = SaveTrainingController::Training;

// LevelsUpTo(3) gives 1, 2, 3, and 0 gives an empty vector. The argument must not be negative, as
// the cast would turn it into a huge size.
std::vector<std::int32_t> LevelsUpTo(std::int32_t last)
{
    std::vector<std::int32_t> levels(static_cast<std::size_t>(last));
    std::iota(levels.begin(), levels.end(), 1);
    return levels;
}

class SaveTrainingControllerTest : public ::testing::Test {
protected:
    // Writes a record file directly, without the controller, so it has to run before the test
    // first looks at the list. The file is named after the level unless a name is given, which
    // lets two files hold the same level.
    void Store(std::int32_t level, bool isOpen, bool isSelected, bool isReached, std::string fileName = {})
    {
        Training record(fileName.empty() ? std::to_string(level) : fileName);
        record.level = level;
        record.isOpen = isOpen;
        record.isSelected = isSelected;
        record.isReached = isReached;
        auto bytes = record.Encode();
        ASSERT_TRUE(bytes);
        StoreSandbox::WriteBytes(sandbox.Folder("Trainings") / (record.fileName + ".data"), *bytes);
    }

    // Reads what is on disk now and does not wait for queued writes, so callers run FinishWrites
    // first. A record that does not decode fails the test and yields a default Training, so the
    // caller can go on.
    Training Stored(const std::string& fileName)
    {
        auto decoded = Training::Decode(StoreSandbox::ReadBytes(sandbox.Folder("Trainings") / (fileName + ".data")));
        EXPECT_TRUE(decoded) << fileName << ": " << decoded.GetError().message;
        return decoded ? *decoded : Training {};
    }

    // The list as level numbers, and the levels with each flag set.
    static std::vector<std::int32_t> Levels(bool Training::*flag = nullptr)
    {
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
        // This index works because the catalogue holds levels 1 to 20 in order: level 5 is asset
        // 4.
        EXPECT_EQ(record.data, catalogue[std::size_t(record.level - 1)]);
        EXPECT_EQ(record.fileName, std::to_string(record.level));
        EXPECT_FALSE(record.isReached);
    }
    EXPECT_EQ(Levels(&Training::isOpen), std::vector<std::int32_t> { 1 });
    EXPECT_EQ(Levels(&Training::isSelected), std::vector<std::int32_t> { 1 });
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
    // List order and first choice come from different places: the list is sorted to 1, 2, 3, while
    // level 3 is opened and selected because it heads the catalogue.
    sandbox.UseCatalogue({ 3, 1, 2 });
    EXPECT_EQ(Levels(), (std::vector<std::int32_t> { 1, 2, 3 }));
    EXPECT_EQ(Levels(&Training::isOpen), std::vector<std::int32_t> { 3 });
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining()->level, 3);
}

TEST_F(SaveTrainingControllerTest, StoredRecordsGetTheirLevelDataBackAndTheRestAreMadeClosed)
{
    auto catalogue = sandbox.UseCatalogue(LevelsUpTo(20));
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
    // The 18 records made for levels 3 to 20 exist in memory and are not written.
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), (std::vector<std::string> { "1.data", "2.data" }));
}

TEST_F(SaveTrainingControllerTest, WithOnlyAStoredSelectedLevelNothingElseOpens)
{
    sandbox.UseCatalogue(LevelsUpTo(20));
    Store(5, true, true, false);
    // Level 1 stays closed: the catalogue's first asset is opened when no record is stored, not
    // when a stored one is already selected.
    EXPECT_EQ(Levels(&Training::isOpen), std::vector<std::int32_t> { 5 });
    EXPECT_EQ(Levels(&Training::isSelected), std::vector<std::int32_t> { 5 });
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), std::vector<std::string> { "5.data" });
}

TEST_F(SaveTrainingControllerTest, ALostSelectionIsRepairedAndSaved)
{
    struct Case {
        const char* what;
        std::vector<std::array<bool, 3>> stored; // levels 1.., each isOpen, isSelected, isReached
        std::int32_t selected;
        std::vector<std::int32_t> open;
    };
    // With no level selected, the lowest open one is chosen: level 1 of 1 and 2, then level 3
    // above two closed ones. With none open, level 1 is both opened and selected.
    const Case cases[] = {
        // A selection change cut between its two writes: the old level unselected, the new one
        // not yet selected.
        { "lowest open level", { { true, false, true }, { true, false, false } }, 1, { 1, 2 } },
        { "open level above closed ones", { { false, false, false }, { false, false, false }, { true, false, false } }, 3, { 3 } },
        { "nothing open", { { false, false, false } }, 1, { 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an empty folder and a list that is not built yet; otherwise Store would
        // write beside the previous case's files and the list would still show its records.
        std::filesystem::remove_all(sandbox.Folder("Trainings"));
        sandbox.Restart();
        sandbox.UseCatalogue(LevelsUpTo(5));
        for (std::size_t i = 0; i < c.stored.size(); ++i)
            Store(std::int32_t(i + 1), c.stored[i][0], c.stored[i][1], c.stored[i][2]);

        ASSERT_NE(SaveTrainingController::GetSelectedTraining(), nullptr);
        EXPECT_EQ(SaveTrainingController::GetSelectedTraining()->level, c.selected);
        EXPECT_EQ(Levels(&Training::isSelected), std::vector<std::int32_t> { c.selected });
        EXPECT_EQ(Levels(&Training::isOpen), c.open);
        StoreSandbox::FinishWrites();
        // Read from the file, not the list: the repair has to outlive the process, including the
        // isOpen that the last case stored as false.
        Training saved = Stored(std::to_string(c.selected));
        EXPECT_TRUE(saved.isSelected);
        EXPECT_TRUE(saved.isOpen);
    }
}

TEST_F(SaveTrainingControllerTest, ARecordOfAnUnknownLevelIsLeftOutButKeptOnDisk)
{
    sandbox.UseCatalogue(LevelsUpTo(3));
    Store(2, true, true, false);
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
    // Levels 1 and 3 get new records and level 2 keeps both stored ones, which makes four.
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
    // The catalogue now has 501 assets, and its last one is the second for level 250.
    levels.push_back(250);
    auto catalogue = sandbox.UseCatalogue(levels);
    // The loop takes the 167 values 1, 4 and so on to 499. As 7 and 500 share no factor, the
    // formula gives 167 different levels, out of order: 1 gives 8, 4 gives 29, 73 gives 12. Level
    // 8 alone is stored as selected.
    for (std::int32_t level = 1; level <= 500; level += 3)
        Store(level * 7 % 500 + 1, true, level == 1, true);
    ASSERT_EQ(Levels(), LevelsUpTo(500));
    for (const Training& record : SaveTrainingController::List)
        EXPECT_EQ(record.data, record.level == 250 ? catalogue.back() : catalogue[std::size_t(record.level - 1)]) << record.level;
    EXPECT_EQ(Levels(&Training::isReached).size(), 167u);
    EXPECT_EQ(Levels(&Training::isOpen), Levels(&Training::isReached)) << "nothing opens by itself once records are stored";
}

TEST_F(SaveTrainingControllerTest, GetSelectedTrainingReturnsTheFirstSelectedRecordOrNone)
{
    sandbox.UseCatalogue(LevelsUpTo(4));
    auto& list = *SaveTrainingController::List;
    for (auto& record : list)
        record.isSelected = false;
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining(), nullptr);
    // Set in reverse, to show that the list order decides and not the order of setting.
    list[3].isSelected = true;
    list[1].isSelected = true;
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining(), &list[1]);
}

TEST_F(SaveTrainingControllerTest, SaveWritesTheRecordUnderItsLevelNumber)
{
    // With levels that do not start at 1, a file named after the position in the list would not
    // pass for one named after the level.
    sandbox.UseCatalogue({ 12, 13 });
    Training& record = SaveTrainingController::List[0];
    EXPECT_EQ(record.level, 12);
    record.isReached = true;
    SaveTrainingController::Save(record);
    SaveTrainingController::List[1].isOpen = true;
    SaveTrainingController::Save(SaveTrainingController::List[1]);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), (std::vector<std::string> { "12.data", "13.data" }));
    EXPECT_TRUE(Stored("12").isReached);
    // isSelected was set when the list was built, as 12 heads the catalogue; Save writes it along
    // with the flag changed here.
    EXPECT_TRUE(Stored("12").isSelected);
    EXPECT_TRUE(Stored("13").isOpen);

    sandbox.Restart();
    EXPECT_TRUE(SaveTrainingController::List[0].isReached);
    EXPECT_TRUE(SaveTrainingController::List[1].isOpen);
    EXPECT_EQ(SaveTrainingController::GetSelectedTraining()->level, 12);
}

}
}
