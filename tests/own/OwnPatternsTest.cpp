/*
 * Drives the pattern store through its static calls and compares three views of it: the set in
 * memory, the file on disk, and what a new start reads back. The store's state outlives a single
 * test, so the fixture resets it on both sides of every test and each test calls Load before it
 * uses the set. A change is made in memory first and its write may still be pending when the call
 * returns, so a test that looks at the file waits with FinishWrites. A restart is a reset followed
 * by another Load.
 */
#include "app/own/OwnPatterns.h"
#include "app/store/RecordFile.h"
#include "app/store/SaveController.h"
#include "app/store/WriteFailure.h"
#include "engine/core/MainThread.h"
#include "engine/services/AtomicFile.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <fcntl.h>

using Own::BreathPattern;
using Own::LengthUnit;
using Own::OwnPatterns;
using Own::PatternProblem;

namespace {

class OwnPatternsTest : public testing::Test {
protected:
    void SetUp() override { OwnPatterns::ResetForTests(); }
    // Runs while the sandbox member still exists, since the fixture's members are destroyed only
    // after TearDown.
    void TearDown() override { OwnPatterns::ResetForTests(); }

    // As if the process ended and started again.
    static Own::PatternSet& Restart(std::vector<std::string> names = {})
    {
        // Drops the set held in memory, so what Load returns has to come from the file. The names
        // matter only if there is no stored set to read.
        OwnPatterns::ResetForTests();
        return OwnPatterns::Load(names);
    }
    static std::string FileText()
    {
        // Without this wait the text could be that of an earlier set.
        OwnPatterns::FinishWrites();
        // If the file cannot be opened, nothing is copied and the result is an empty string, not a
        // failure.
        std::ifstream file(OwnPatterns::FilePath());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    StoreTest::StoreSandbox sandbox;
};

// Phases count half seconds: 6, 2, 10, 0 is 3 s in, 1 s held, 5 s out and no second hold. No
// preset has these timings, so only the name can clash with one.
BreathPattern Pattern(std::string name) { return { std::move(name), { 6, 2, 10, 0 }, LengthUnit::Repetitions, 3 }; }

}

TEST_F(OwnPatternsTest, AFreshStartHasTheFourPresetsInTheUsersLanguageAndTheFirstChosen)
{
    // Names go to the presets by position, so their order here must match the order of the timings
    // checked below.
    auto& set = OwnPatterns::Load({ "Квадратное дыхание", "4-7-8", "Когерентное дыхание", "Долгий выдох" });
    ASSERT_EQ(set.patterns.size(), 4u);
    EXPECT_EQ(set.patterns[0], (BreathPattern { "Квадратное дыхание", { 8, 8, 8, 8 }, LengthUnit::Repetitions, 10 }));
    // 4-7-8 in half seconds is 8, 14, 16, and the 0 leaves out the hold after exhaling.
    EXPECT_EQ(set.patterns[1].halves, (std::array<int, 4> { 8, 14, 16, 0 }));
    EXPECT_EQ(set.patterns[2].halves, (std::array<int, 4> { 11, 0, 11, 0 }));
    EXPECT_EQ(set.patterns[3].halves, (std::array<int, 4> { 8, 0, 16, 0 }));
    EXPECT_EQ(OwnPatterns::Chosen()->name, "Квадратное дыхание");
    // Written at once, so that a backup taken now holds them.
    OwnPatterns::FinishWrites();
    // Nothing was changed since Load, so a file here shows that Load itself stored the presets.
    EXPECT_TRUE(std::filesystem::exists(OwnPatterns::FilePath()));
    // A later start in another language keeps the names the user has.
    EXPECT_EQ(Restart({ "Box breathing" }).patterns[0].name, "Квадратное дыхание");
}

TEST_F(OwnPatternsTest, ChangesAreStoredAndReadBackAfterARestart)
{
    OwnPatterns::Load({});
    EXPECT_EQ(OwnPatterns::Add(Pattern("Mine")), std::nullopt);
    // Index 4 is the pattern just added behind the four presets. It is chosen before the removal
    // below, so that the removal has to correct the chosen index.
    OwnPatterns::Choose(4);
    EXPECT_EQ(OwnPatterns::Replace(0, Pattern("Square")), std::nullopt);
    // The patterns behind index 1 move up by one, so "Mine" goes from 4 to 3 and the choice has to
    // go with it.
    OwnPatterns::Remove(1);
    // There is no FinishWrites before this, so the test also expects a reset not to lose a pending
    // write.
    auto& set = Restart();
    ASSERT_EQ(set.patterns.size(), 4u);
    EXPECT_EQ(set.patterns[0].name, "Square");
    EXPECT_EQ(set.patterns[3].name, "Mine");
    // The chosen pattern moved up with the removal.
    EXPECT_EQ(OwnPatterns::Chosen()->name, "Mine");
    // Removes the chosen pattern, which is also the last. Index 3 no longer exists among three
    // patterns, so the choice falls back to the new last one, index 2.
    OwnPatterns::Remove(3);
    EXPECT_EQ(OwnPatterns::Chosen()->name, "Long exhale");
}

TEST_F(OwnPatternsTest, RefusesATakenNameAndThe201stPatternWithoutStoring)
{
    OwnPatterns::Load({});
    EXPECT_EQ(OwnPatterns::Add(Pattern("Box breathing")), PatternProblem::NameTaken);
    // Index 0 holds this name, so replacing index 1 with it would make a duplicate.
    EXPECT_EQ(OwnPatterns::Replace(1, Pattern("Box breathing")), PatternProblem::NameTaken);
    // A pattern keeps its own name when it is edited.
    EXPECT_EQ(OwnPatterns::Replace(0, Pattern("Box breathing")), std::nullopt);
    // The size at each turn makes the name, P4 up to P199, so no name repeats. The assertion ends
    // the test if an addition is refused; with a mere expectation the size would stop growing and
    // the loop would not end.
    while (OwnPatterns::Set().patterns.size() < 200)
        ASSERT_EQ(OwnPatterns::Add(Pattern("P" + std::to_string(OwnPatterns::Set().patterns.size()))), std::nullopt);
    // Taken after the pending writes are done, so any difference later could only come from the
    // refused addition.
    std::string stored = FileText();
    EXPECT_EQ(OwnPatterns::Add(Pattern("One more")), PatternProblem::TooMany);
    EXPECT_EQ(FileText(), stored);
    EXPECT_EQ(Restart().patterns.size(), 200u);
}

TEST_F(OwnPatternsTest, AnUnreadableFileIsSetAsideAndThePresetsTakeItsPlace)
{
    // Load has not run yet, so the folder may not exist, and an ofstream would then fail without a
    // word.
    std::filesystem::create_directories(sandbox.DataDirectory());
    // The text breaks off inside a string, so it is not JSON. The stream is a temporary and closes
    // at the end of this statement, which puts the text on disk before Load reads it.
    std::ofstream(OwnPatterns::FilePath()) << R"({"format": "kelvara-patterns", "version": 1, "patterns": [{"name": "Half)";
    auto& set = OwnPatterns::Load({});
    EXPECT_EQ(set.patterns.size(), 4u);
    ASSERT_TRUE(OwnPatterns::SetAsidePath());
    EXPECT_EQ(OwnPatterns::SetAsidePath()->filename(), std::string(OwnPatterns::FILE_NAME) + std::string(Controller::Save::RecordFile::SET_ASIDE_SUFFIX));
    // The damaged content is kept as it was, and the new file is whole.
    std::ifstream kept(*OwnPatterns::SetAsidePath());
    std::string keptText((std::istreambuf_iterator<char>(kept)), {});
    EXPECT_EQ(keptText.substr(0, 10), R"({"format":)");
    EXPECT_TRUE(Own::PatternFile::Decode(FileText()));
    EXPECT_FALSE(sandbox.LinesContaining("OwnPatterns.json").empty());
}

TEST_F(OwnPatternsTest, AFileThatCannotBeReadIsLeftAloneAndNothingIsWrittenOverIt)
{
    // A folder in the file's place cannot be read as a file; nothing is known of what it holds.
    std::filesystem::create_directories(OwnPatterns::FilePath() / "inside");
    EXPECT_EQ(OwnPatterns::Load({}).patterns.size(), 4u);
    // The addition is accepted because the set in memory works as usual, even though it cannot be
    // stored.
    EXPECT_EQ(OwnPatterns::Add(Pattern("Mine")), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_directory(OwnPatterns::FilePath() / "inside"));
    // Only content that was read and found damaged is set aside; here nothing could be read.
    EXPECT_FALSE(OwnPatterns::SetAsidePath());
}

TEST_F(OwnPatternsTest, TakingAPatternChoosesAnEqualOneOrAddsItUnderAFreeName)
{
    OwnPatterns::Load({});
    // A copy, so it stays as it is while the set grows.
    auto box = OwnPatterns::Set().patterns[0];
    // Equal in every field, name included, so the index of the stored pattern comes back and
    // nothing is added.
    EXPECT_EQ(OwnPatterns::Take(box), 0u);
    EXPECT_EQ(OwnPatterns::Set().patterns.size(), 4u);
    // Another pattern of a taken name keeps the stored one and comes in beside it.
    auto other = box;
    other.halves[0] = 10;
    EXPECT_EQ(OwnPatterns::Take(other), 4u);
    EXPECT_EQ(OwnPatterns::Set().patterns[4].name, "Box breathing (2)");
    // Now it differs from both stored patterns, and since "(2)" is taken too, the number goes on
    // to 3.
    other.halves[0] = 12;
    EXPECT_EQ(OwnPatterns::Take(other), 5u);
    EXPECT_EQ(OwnPatterns::Set().patterns[5].name, "Box breathing (3)");
    // A long name is shortened by whole characters to fit the suffix.
    BreathPattern longName { "Дыхание по квадрату длин", { 8, 8, 8, 8 }, LengthUnit::Repetitions, 10 };
    // The name has 24 characters, the most allowed. The suffix " (2)" needs 4, which leaves 20,
    // and the twentieth is a space that is dropped, so the result has 19 + 4 = 23.
    ASSERT_EQ(OwnPatterns::Add(longName), std::nullopt);
    longName.length = 11;
    auto index = OwnPatterns::Take(longName);
    ASSERT_TRUE(index);
    EXPECT_EQ(OwnPatterns::Set().patterns[*index].name, "Дыхание по квадрату (2)");
}

TEST_F(OwnPatternsTest, AFailedWriteIsToldLikeARecordWriteAndTheNextWriteStoresTheNewestSet)
{
    OwnPatterns::Load({});
    // The presets' own write must be done before opening is made to fail, or it could be counted
    // as a failure as well.
    OwnPatterns::FinishWrites();
    auto token = std::make_shared<int>();
    std::vector<Controller::Save::WriteFailure> raised;
    Controller::Save::SaveController::OnWriteFailed.Add(token, [&](const Controller::Save::WriteFailure& failure) { raised.push_back(failure); });
    // Atomic, so that the test can change it while a write on another thread reads it.
    std::atomic<int> error = ENOSPC;
    Engine::AtomicFile::SetOpenFunction([&error](const std::filesystem::path& path, int flags, mode_t mode) {
        // Only opens that may create a file fail, in the way open itself does, with errno set and
        // -1 returned. Other opens go through.
        if (error != 0 && (flags & O_CREAT)) {
            errno = error;
            return -1;
        }
        return ::open(path.c_str(), flags, mode);
    });
    std::string before = FileText();
    EXPECT_EQ(OwnPatterns::Add(Pattern("Mine")), std::nullopt);
    OwnPatterns::FinishWrites();
    // The failure reaches the listeners through the main thread's queue, so the queue is emptied
    // before the count.
    Engine::MainThread::Drain();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].file, OwnPatterns::FilePath());
    EXPECT_EQ(raised[0].reason, Controller::Save::WriteFailure::Reason::DiskFull);
    // The file keeps the last set that was stored; the change lives in memory.
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(OwnPatterns::Set().patterns.size(), 5u);
    error = 0;
    // Any change stores the whole set, so this write also carries the pattern whose own write
    // failed.
    OwnPatterns::Choose(4);
    EXPECT_EQ(Restart().patterns.size(), 5u);
    EXPECT_EQ(OwnPatterns::Chosen()->name, "Mine");
    // The replaced function is shared state and refers to the local error, so it must be gone
    // before this scope ends.
    Engine::AtomicFile::SetOpenFunction({});
}
