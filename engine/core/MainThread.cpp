#include "engine/core/MainThread.h"

#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

namespace {

std::mutex inboxMutex;
std::vector<std::function<void()>> inbox;
std::thread::id frameThread = std::this_thread::get_id();

}

void MainThread::Post(std::function<void()> work)
{
    std::lock_guard lock(inboxMutex);
    inbox.push_back(std::move(work));
}

int MainThread::Drain()
{
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(inboxMutex);
        batch.swap(inbox);
    }
    for (auto& work : batch)
        work();
    return int(batch.size());
}

void MainThread::SetFrameThread() { frameThread = std::this_thread::get_id(); }
bool MainThread::IsFrameThread() { return std::this_thread::get_id() == frameThread; }

}
