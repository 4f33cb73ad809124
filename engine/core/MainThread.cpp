/*
 * Collects callbacks in a mutex-guarded vector that Post fills and Drain empties, with a
 * separately locked waker to rouse the loop.
 */
#include "engine/core/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

namespace {

std::mutex inboxMutex;
std::vector<std::function<void()>> inbox;
std::thread::id frameThread = std::this_thread::get_id();
std::mutex wakerMutex;
std::function<void()> waker;

}

void MainThread::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(inboxMutex);
        inbox.push_back(std::move(work));
    }
    Wake();
}

void MainThread::SetWaker(std::function<void()> newWaker)
{
    std::lock_guard lock(wakerMutex);
    waker = std::move(newWaker);
}

void MainThread::Wake()
{
    // The waker runs under this lock, so it must not call Post, Wake or SetWaker itself.
    std::lock_guard lock(wakerMutex);
    if (waker)
        waker();
}

int MainThread::Drain()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(inboxMutex);
        // Swapping lets the work run unlocked, so it may call Post; such items wait for the next
        // Drain.
        batch.swap(inbox);
    }
    for (auto& work : batch)
        work();
    return int(batch.size());
}

void MainThread::SetFrameThread() { frameThread = std::this_thread::get_id(); }
bool MainThread::IsFrameThread() { return std::this_thread::get_id() == frameThread; }

}
