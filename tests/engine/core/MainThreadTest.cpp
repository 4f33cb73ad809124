/*
 * Checks that posting work from another thread calls the waker, and that the work itself waits for
 * Drain.
 */
#include "engine/core/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace Engine;

TEST(MainThreadTest, PostingFromAnyThreadWakesTheFrameLoopAndDrainRunsTheWork)
{
    // Empties the queue first, so that the count of one below is this test's own.
    MainThread::Drain();
    std::atomic<int> wakes = 0;
    MainThread::SetWaker([&] { ++wakes; });
    int ran = 0;
    std::thread worker([&] { MainThread::Post([&] { ++ran; }); });
    worker.join();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(ran, 0) << "work runs on the frame thread, in Drain";
    EXPECT_EQ(MainThread::Drain(), 1);
    EXPECT_EQ(ran, 1);

    // The waker refers to a local variable, so it must be removed before the test returns.
    MainThread::SetWaker({});
    MainThread::Post([] {});
    EXPECT_EQ(wakes, 1) << "no waker, nothing to wake";
    MainThread::Drain();
}
