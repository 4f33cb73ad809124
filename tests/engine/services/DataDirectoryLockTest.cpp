/*
 * Checks that one holder at a time can lock a data directory, both between processes and inside
 * one. A forked child acts as the other process: it reports through a pipe once it has tried the
 * lock, so the parent never has to guess when to start. The tests also tell apart a lock held by
 * another from a directory that cannot be locked.
 */
#include "engine/services/DataDirectoryLock.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace Engine;

namespace {

// Runs a child that takes the lock, tells the parent through a pipe, and waits to be killed.
pid_t HoldInChild(const std::filesystem::path& directory)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        auto lock = DataDirectoryLock::Acquire(directory);
        char byte = lock ? '1' : '0';
        (void)!write(ready[1], &byte, 1);
        // The child keeps the lock object alive by sleeping here until the parent kills it; _exit
        // below keeps it from ever returning into the test runner.
        pause();
        _exit(0);
    }
    // The parent has to give up its own write end, or the read below would block forever if the
    // child died without writing. In that case read returns 0, byte stays 0 and the result is -1.
    close(ready[1]);
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    return byte == '1' ? child : -1;
}

}

TEST(DataDirectoryLockTest, SecondHolderIsRefusedUntilTheFirstEndsHoweverItEnds)
{
    Testing::TemporaryFolder folder;
    pid_t child = HoldInChild(folder.path);
    ASSERT_GT(child, 0);

    DataDirectoryLock::Failure failure = DataDirectoryLock::Failure::None;
    auto refused = DataDirectoryLock::Acquire(folder.path, &failure);
    ASSERT_FALSE(refused);
    EXPECT_EQ(failure, DataDirectoryLock::Failure::HeldByAnother);
    EXPECT_EQ(refused.GetError().message, "Kelvara is already running with the data directory " + folder.path.string());

    // A holder killed outright never leaves the lock behind.
    kill(child, SIGKILL);
    // kill only sends the signal; waiting for the child makes sure that it has ended before the
    // lock is tried again.
    waitpid(child, nullptr, 0);
    auto taken = DataDirectoryLock::Acquire(folder.path, &failure);
    ASSERT_TRUE(taken) << taken.GetError().message;
    // The variable still held HeldByAnother from the refused attempt, so this shows that a
    // successful call resets it.
    EXPECT_EQ(failure, DataDirectoryLock::Failure::None);
}

TEST(DataDirectoryLockTest, TwoLocksInOneProcessExcludeEachOtherAndReleaseOnDestruction)
{
    Testing::TemporaryFolder folder;
    {
        auto first = DataDirectoryLock::Acquire(folder.path);
        ASSERT_TRUE(first);
        // Locks owned by the process as a whole, such as fcntl record locks, would let this second
        // attempt through.
        EXPECT_FALSE(DataDirectoryLock::Acquire(folder.path));
    }
    EXPECT_TRUE(DataDirectoryLock::Acquire(folder.path));
}

TEST(DataDirectoryLockTest, MissingDirectoryCannotBeLocked)
{
    Testing::TemporaryFolder folder;
    DataDirectoryLock::Failure failure = DataDirectoryLock::Failure::None;
    auto missing = DataDirectoryLock::Acquire(folder.path / "nowhere", &failure);
    ASSERT_FALSE(missing);
    EXPECT_EQ(failure, DataDirectoryLock::Failure::CannotLock);
    EXPECT_NE(missing.GetError().message.find("cannot lock the data directory"), std::string::npos);
}
