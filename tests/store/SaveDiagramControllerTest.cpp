/*
 * Adds results through the diagram controller under a faked clock and compares the in-memory list
 * with the files in the sandbox's Diagram folder. Writes are queued, so the first test calls
 * FinishWrites before it looks in the folder. That test follows ten entries from Add to disk; the
 * other restarts the store and checks that the list then follows the directory listing.
 */
#include "app/store/RecordFile.h"
#include "app/store/SaveDiagramController.h"
#include "engine/services/DateTime.h"
#include "engine/services/Guid.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <set>

namespace Controller::Save {
namespace {

using StoreTest::StoreSandbox;
using Diagram = SaveDiagramController::Diagram;

class SaveDiagramControllerTest : public ::testing::Test {
protected:
    void SetUp() override { sandbox.UseCatalogue({}); }
    StoreSandbox sandbox;
};

TEST_F(SaveDiagramControllerTest, TenResultsGiveTenFilesWithDistinctGuidNames)
{
    auto start = Engine::DateTime::FromParts(2024, 6, 1, 10);
    ASSERT_TRUE(start);
    for (int i = 0; i < 10; ++i) {
        // Each entry gets its own minute, from 10:00 for entry 0 to 10:09 for entry 9, so a date
        // in the list identifies the call that made it.
        Engine::DateTime::SetNowOverride(*start + i * Engine::DateTime::TICKS_PER_MINUTE);
        SaveDiagramController::Add("grade " + std::to_string(i), 20.5f + float(i));
    }
    ASSERT_EQ(SaveDiagramController::List.size(), 10u);
    StoreSandbox::FinishWrites();

    auto names = StoreSandbox::FileNames(sandbox.Folder("Diagram"));
    ASSERT_EQ(names.size(), 10u);
    std::set<std::string> stems;
    for (std::size_t i = 0; i < 10; ++i) {
        const Diagram& entry = SaveDiagramController::List[i];
        EXPECT_TRUE(Engine::Guid::IsGuid(entry.fileName));
        EXPECT_EQ(entry.date, *start + std::int64_t(i) * Engine::DateTime::TICKS_PER_MINUTE);
        EXPECT_EQ(entry.value, 20.5f + float(i));
        EXPECT_EQ(entry.name, "grade " + std::to_string(i));
        stems.insert(entry.fileName);
        auto stored = Diagram::Decode(StoreSandbox::ReadBytes(sandbox.Folder("Diagram") / (entry.fileName + ".data")));
        ASSERT_TRUE(stored) << stored.GetError().message;
        EXPECT_EQ(*stored, entry);
    }
    // The set drops duplicates, so ten stems mean that no two entries share a file.
    EXPECT_EQ(stems.size(), 10u);
}

TEST_F(SaveDiagramControllerTest, AfterARestartTheListIsInDirectoryListingOrder)
{
    auto start = Engine::DateTime::FromParts(2024, 6, 1);
    ASSERT_TRUE(start);
    for (int i = 0; i < 25; ++i) {
        Engine::DateTime::SetNowOverride(*start + i * Engine::DateTime::TICKS_PER_DAY);
        SaveDiagramController::Add("g", float(i));
    }
    sandbox.Restart();
    // The expected order comes from RecordFile::List itself, so the test holds whatever GUIDs the
    // entries were given.
    auto listed = RecordFile::List(sandbox.Folder("Diagram"));
    ASSERT_TRUE(listed);
    ASSERT_EQ(SaveDiagramController::List.size(), 25u);
    for (std::size_t i = 0; i < listed->size(); ++i)
        EXPECT_EQ(SaveDiagramController::List[i].fileName + ".data", (*listed)[i].filename().string());

    // Entries added now come after the stored ones.
    SaveDiagramController::Add("later", 1);
    EXPECT_EQ(SaveDiagramController::List.size(), 26u);
    EXPECT_EQ(SaveDiagramController::List[25].name, "later");
}

}
}
