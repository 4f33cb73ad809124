/*
 * Checks that ThreadPool runs jobs on its workers and hands their continuations to MainThread,
 * where they wait until Drain is called on the frame thread. ForEach is checked apart, as it
 * shares a batch between the caller and the workers and returns when the batch is done. The last
 * cases cover ObjectLock, a lock keyed by an object's address that its holder may take again. The
 * cases prove overlap or waiting with latches, condition variables and futures, with time limits
 * so that most failures end in a report and not a hang.
 */
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Result.h"
#include "engine/services/ObjectLock.h"
#include "engine/services/ThreadPool.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Engine;
using namespace std::chrono_literals;

namespace {

class ThreadPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The thread running the test plays the frame thread. Draining then clears continuations
        // left by an earlier case in the process, which would upset the counts Drain returns.
        MainThread::SetFrameThread();
        MainThread::Drain();
    }
};

TEST_F(ThreadPoolTest, JobRunsOnAWorkerAndItsContinuationOnTheFrameThread)
{
    ThreadPool pool(2);
    // Starts as true so that the check below fails if the job never runs.
    std::atomic<bool> jobOnFrameThread { true };
    std::vector<std::string> continuations;

    pool.Run(
        [&]() -> Result<int> {
            jobOnFrameThread = MainThread::IsFrameThread();
            return 42;
        },
        [&](Result<int> result) {
            EXPECT_TRUE(MainThread::IsFrameThread());
            continuations.push_back("value " + std::to_string(*result));
        });
    pool.Run([] {}, [&] { continuations.push_back("plain"); });
    // A returned error is a normal result: it reaches the continuation, unlike an exception, which
    // a later case shows being logged.
    pool.Run([]() -> Result<void> { return MakeError("disk full"); },
        [&](Result<void> result) { continuations.push_back(result.HasValue() ? "ok" : result.GetError().message); });

    // Waits for the jobs only. Their continuations stay queued until Drain.
    pool.WaitIdle();
    EXPECT_FALSE(jobOnFrameThread);
    EXPECT_TRUE(continuations.empty()) << "continuations wait for the frame loop";

    EXPECT_EQ(MainThread::Drain(), 3);
    // Two workers may finish in either order, so the order of the continuations is not fixed.
    std::sort(continuations.begin(), continuations.end());
    EXPECT_EQ(continuations, (std::vector<std::string> { "disk full", "plain", "value 42" }));
}

TEST_F(ThreadPoolTest, JobsRunAtTheSameTime)
{
    ThreadPool pool(2);
    std::mutex mutex;
    std::condition_variable arrived;
    int count = 0;
    std::atomic<int> metPartner { 0 };
    // Each job waits for the other to arrive. Run one after the other, the first would time out
    // and only the second would find count at 2, leaving metPartner at 1.
    auto job = [&] {
        std::unique_lock lock(mutex);
        ++count;
        arrived.notify_all();
        if (arrived.wait_for(lock, 10s, [&] { return count == 2; }))
            ++metPartner;
    };
    pool.Run(job);
    pool.Run(job);
    pool.WaitIdle();
    EXPECT_EQ(metPartner, 2);
}

TEST_F(ThreadPoolTest, FailingJobIsLoggedAndThePoolKeepsWorking)
{
    std::vector<std::string> errors;
    std::mutex errorsMutex;
    int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
        // The sink can be called from a worker, so the list needs a lock.
        std::lock_guard lock(errorsMutex);
        if (level == LogLevel::Error)
            errors.emplace_back(line);
    });
    // With a single worker, the thread that met the exception is the one that has to run the ten
    // jobs after it.
    ThreadPool pool(1);
    bool continued = false;
    std::atomic<int> ran { 0 };

    // A job that throws has no int to pass on, so its continuation is dropped.
    pool.Run([]() -> int { throw std::runtime_error("broken record"); }, [&](int) { continued = true; });
    for (int i = 0; i < 10; ++i)
        pool.Run([&] { ++ran; });
    pool.WaitIdle();
    MainThread::Drain();
    Log::RemoveSink(sink);

    EXPECT_EQ(ran, 10);
    EXPECT_FALSE(continued);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("broken record"), std::string::npos);
}

TEST_F(ThreadPoolTest, DestroyingThePoolFinishesQueuedJobs)
{
    std::atomic<int> ran { 0 };
    {
        ThreadPool pool(1);
        // The jobs take at least 20 ms on the one worker, so the scope normally ends with some
        // still queued, and the destructor has to run them before it returns.
        for (int i = 0; i < 20; ++i)
            pool.Run([&] {
                std::this_thread::sleep_for(1ms);
                ++ran;
            });
    }
    EXPECT_EQ(ran, 20);
}

TEST_F(ThreadPoolTest, ForEachRunsEveryIndexOnceOnTheCallerAndTheWorkers)
{
    ThreadPool pool(3);
    constexpr std::size_t COUNT = 5000;
    // One counter for each index, so a skipped index (0) and a repeated one (2) both fail the
    // check for 1.
    std::vector<std::atomic<int>> calls(COUNT);
    const auto caller = std::this_thread::get_id();
    std::mutex mutex;
    std::condition_variable helping;
    bool helped = false;
    bool waited = false;
    pool.ForEach(COUNT, [&](std::size_t index) {
        // Guards `helped` and `waited`. The wait below gives the lock up meanwhile, or no worker
        // could get in to set `helped`.
        std::unique_lock lock(mutex);
        if (std::this_thread::get_id() != caller) {
            helped = true;
            helping.notify_all();
        } else if (!waited) {
            // The caller's first call holds on until a worker has joined in.
            waited = true;
            helping.wait_for(lock, 10s, [&] { return helped; });
        }
        lock.unlock();
        ++calls[index];
    });
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& count) { return count == 1; }));
    EXPECT_TRUE(helped);
    // Nothing of the batch is left running or queued.
    pool.WaitIdle();

    bool called = false;
    pool.ForEach(0, [&](std::size_t) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(ThreadPoolTest, ForEachFinishesOnTheCallerWhileEveryWorkerIsBusy)
{
    // The only worker is held until `release` is set, which happens after ForEach. If ForEach
    // waited for its queued helper, the two would wait for each other for good.
    ThreadPool pool(1);
    std::promise<void> release;
    auto released = release.get_future().share();
    pool.Run([released] { released.wait(); });
    std::vector<int> done(100, 0);
    pool.ForEach(done.size(), [&](std::size_t index) { done[index] = 1; });
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 100);
    release.set_value();
    // The helper queued behind the busy job finds nothing left and touches nothing.
    pool.WaitIdle();
}

TEST_F(ThreadPoolTest, ForEachLogsAThrowingCallAndCountsItDone)
{
    std::vector<std::string> errors;
    std::mutex errorsMutex;
    int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
        std::lock_guard lock(errorsMutex);
        if (level == LogLevel::Error)
            errors.emplace_back(line);
    });
    ThreadPool pool(2);
    std::atomic<int> ran { 0 };
    // The throw at 17 must neither stop the other 49 calls nor keep ForEach from returning.
    pool.ForEach(50, [&](std::size_t index) {
        if (index == 17)
            throw std::runtime_error("broken file 17");
        ++ran;
    });
    Log::RemoveSink(sink);
    EXPECT_EQ(ran, 49);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("broken file 17"), std::string::npos);
}

TEST_F(ThreadPoolTest, SharedPoolHasOneToFourWorkers)
{
    ThreadPool& shared = ThreadPool::Shared();
    EXPECT_EQ(&shared, &ThreadPool::Shared());
    EXPECT_GE(shared.WorkerCount(), 1);
    EXPECT_LE(shared.WorkerCount(), 4);

    // A plain bool is enough, since the continuation runs on this thread inside Drain.
    bool done = false;
    shared.Run([] {}, [&] { done = true; });
    shared.WaitIdle();
    MainThread::Drain();
    EXPECT_TRUE(done);
}

TEST_F(ThreadPoolTest, EachWorkerCarriesTheNameOfItsPlaceInThePool)
{
    ThreadPool pool(3);
    // Each job waits until all three run, so every worker takes exactly one.
    std::latch together(3);
    std::mutex mutex;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        pool.Run([&] {
            together.arrive_and_wait();
            // Linux thread names take at most 16 bytes with the terminator.
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            std::lock_guard lock(mutex);
            names.emplace_back(name);
        });
    }
    pool.WaitIdle();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "pool-0", "pool-1", "pool-2" }));
}

TEST(ObjectLockTest, HoldersOfOneObjectNeverOverlap)
{
    struct Record {
        int writes = 0;
    } record;
    std::atomic<int> inside { 0 };
    std::atomic<bool> overlapped { false };
    ThreadPool pool(4);
    for (int job = 0; job < 8; ++job) {
        pool.Run([&] {
            for (int i = 0; i < 2000; ++i) {
                auto guard = ObjectLock::Acquire(&record);
                // fetch_add returns the count before the addition, so anything but 0 means that
                // another holder is inside.
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                // A plain int on purpose: two holders at once could lose an increment, and the
                // total would fall short of 8 * 2000 = 16000.
                ++record.writes;
                inside.fetch_sub(1);
            }
        });
    }
    pool.WaitIdle();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(record.writes, 16000);
    EXPECT_FALSE(ObjectLock::IsHeld(&record));
}

TEST(ObjectLockTest, WaitsForTheSameObjectButNotForAnother)
{
    int first = 0;
    int second = 0;
    auto guard = ObjectLock::Acquire(&first);

    // Needs a thread of its own, because the holding thread may take its own lock again without
    // waiting.
    auto other = std::async(std::launch::async, [&] { auto held = ObjectLock::Acquire(&second); });
    EXPECT_EQ(other.wait_for(10s), std::future_status::ready);

    std::atomic<bool> acquired { false };
    auto same = std::async(std::launch::async, [&] {
        auto held = ObjectLock::Acquire(&first);
        acquired = true;
    });
    // Gives the other thread time to reach the lock. A late start leaves `acquired` false as well,
    // so it cannot fail the check.
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(acquired);

    // Must come before `same` goes out of scope: the future of std::async waits for its thread
    // when destroyed, and that thread waits for this guard.
    guard.Release();
    EXPECT_EQ(same.wait_for(10s), std::future_status::ready);
    EXPECT_TRUE(acquired);
}

TEST(ObjectLockTest, HolderMayTakeTheLockAgain)
{
    int record = 0;
    auto outer = ObjectLock::Acquire(&record);
    {
        // The second guard on the same thread must not block, and its end must not free the lock
        // while the outer one lives.
        auto inner = ObjectLock::Acquire(&record);
        EXPECT_TRUE(ObjectLock::IsHeld(&record));
    }
    EXPECT_TRUE(ObjectLock::IsHeld(&record)) << "the outer guard still holds it";

    // Ownership goes to `moved`, so from here only its Release may free the lock.
    ObjectLock moved = std::move(outer);
    outer.Release();
    EXPECT_TRUE(ObjectLock::IsHeld(&record)) << "a moved-from guard releases nothing";
    moved.Release();
    EXPECT_FALSE(ObjectLock::IsHeld(&record));
}

}
