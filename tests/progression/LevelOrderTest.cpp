// The level list keeps records of one level in the order they were read.
#include "tests/progression/ProgressionScene.h"

#include "app/store/RecordFile.h"

#include <gtest/gtest.h>

namespace {

using Controller::Save::Training;
using ProgressionTest::ProgressionScene;

class LevelOrderTest : public ProgressionScene {
protected:
    void Store(std::int32_t level, bool isOpen, bool isSelected, const std::string& fileName)
    {
        Training record(fileName);
        record.level = level;
        record.isOpen = isOpen;
        record.isSelected = isSelected;
        auto bytes = record.Encode();
        ASSERT_TRUE(bytes) << bytes.GetError().message;
        StoreTest::StoreSandbox::WriteBytes(sandbox.Folder("Trainings") / (fileName + ".data"), *bytes);
    }
};

// Beyond sixteen equal keys an unstable sort reorders them, so the ladder holds forty records of
// one level between the others; they must stay in the order of the folder's listing, which is the
// order they are read in.
TEST_F(LevelOrderTest, ManyRecordsOfOneLevelKeepTheirReadingOrder)
{
    for (int number = 1; number <= 3; ++number)
        AddLevel(number, 10);
    Profile(0);
    Store(1, true, true, "1");
    Store(3, false, false, "3");
    for (int i = 0; i < 40; ++i)
        Store(2, false, false, "2-" + std::to_string(i * 17 % 40));

    auto listed = Controller::Save::RecordFile::List(sandbox.Folder("Trainings"));
    ASSERT_TRUE(listed) << listed.GetError().message;
    std::vector<std::string> expected { "1" };
    for (auto& file : *listed) {
        if (file.stem().string().starts_with("2-"))
            expected.push_back(file.stem().string());
    }
    expected.push_back("3");
    ASSERT_EQ(expected.size(), 42u);

    Load();
    std::vector<std::string> rows;
    for (auto& level : Ladder().levels)
        rows.push_back(level.record->fileName);
    EXPECT_EQ(rows, expected);
}

}
