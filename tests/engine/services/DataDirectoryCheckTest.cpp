/*
 * Checks that a data directory is usable before anything relies on it: it can be made, it can be
 * written in, and its record folders are not blocked by other files. Failures that are hard to
 * cause on a real disk are produced by swapping the function that opens the probe file, and the
 * exact message is compared each time.
 */
#include "engine/services/DataDirectoryCheck.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>

using Engine::DataDirectoryCheck;

namespace {

class DataDirectoryCheckTest : public testing::Test {
protected:
    // The replacement is static, so it has to be cleared here or it would fail the checks of later
    // tests.
    void TearDown() override { DataDirectoryCheck::SetOpenFunction({}); }

    Testing::TemporaryFolder folder;
};

}

TEST_F(DataDirectoryCheckTest, AMissingDirectoryIsMadeAndLeftEmpty)
{
    auto directory = folder.path / "a" / "data";
    ASSERT_TRUE(DataDirectoryCheck::Check(directory, { "Save", "Save/User" }));
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    // An empty result shows two things: the write probe is gone, and the record folders passed in
    // were not created.
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

TEST_F(DataDirectoryCheckTest, AFullDiskIsNamedAsTheReason)
{
    // /dev/full takes the open and refuses every write with ENOSPC, as a full disk does.
    DataDirectoryCheck::SetOpenFunction([](const std::filesystem::path&, int, mode_t) { return ::open("/dev/full", O_WRONLY | O_CLOEXEC); });
    auto checked = DataDirectoryCheck::Check(folder.path);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.GetError().message, "cannot write in the data directory " + folder.path.string() + ": the disk is full");
}

TEST_F(DataDirectoryCheckTest, AFailedOpenNamesItsReason)
{
    struct Case {
        int error;
        std::string reason;
    };
    for (const Case& test : { Case { ENOSPC, "the disk is full" }, Case { EDQUOT, "the disk quota is used up" }, Case { EACCES, "Permission denied" } }) {
        // Here the open itself fails, unlike the full-disk test above, where it succeeds and the
        // write fails. The reason has to come from errno, which is set just before returning -1.
        DataDirectoryCheck::SetOpenFunction([&](const std::filesystem::path&, int, mode_t) {
            errno = test.error;
            return -1;
        });
        auto checked = DataDirectoryCheck::Check(folder.path);
        ASSERT_FALSE(checked) << test.reason;
        EXPECT_EQ(checked.GetError().message, "cannot write in the data directory " + folder.path.string() + ": " + test.reason);
    }
}

TEST_F(DataDirectoryCheckTest, ARecordFolderThatIsNoFolderIsRefused)
{
    for (const char* name : { "Save", "Save/Trainings", "Save/User", "Save/Diagram" }) {
        Testing::TemporaryFolder data;
        // Only the parents are real folders, so for Save/User the file User sits inside a proper
        // Save and the message must name that deeper path.
        std::filesystem::create_directories((data.path / name).parent_path());
        std::ofstream(data.path / name) << "not a folder";
        auto checked = DataDirectoryCheck::Check(data.path, { "Save", "Save/Trainings", "Save/User", "Save/Diagram" });
        ASSERT_FALSE(checked) << name;
        EXPECT_EQ(checked.GetError().message,
            "cannot use the data directory " + data.path.string() + ": " + (data.path / name).string() + " is not a folder");
    }
    // A symbolic link that leads to a folder counts as a folder, and Save/User, which does not
    // exist behind it, is no obstacle.
    Testing::TemporaryFolder linked;
    std::filesystem::create_directory(linked.path / "elsewhere");
    std::filesystem::create_directory_symlink(linked.path / "elsewhere", linked.path / "Save");
    EXPECT_TRUE(DataDirectoryCheck::Check(linked.path, { "Save", "Save/User" }));
}
