#include "engine/services/ThreadPool.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <exception>
#include <string>

namespace Engine {

ThreadPool::ThreadPool(int count)
{
    count = std::max(count, 1);
    workers.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        workers.emplace_back([this] { Work(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (auto& worker : workers)
        worker.join();
}

int ThreadPool::DefaultWorkerCount()
{
    return std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
}

ThreadPool& ThreadPool::Shared()
{
    // Deliberately leaked: destroying it during static destruction could race with jobs that
    // still log or touch other static state.
    static ThreadPool* shared = new ThreadPool(DefaultWorkerCount());
    return *shared;
}

void ThreadPool::Run(Job job)
{
    {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(job));
    }
    wake.notify_one();
}

void ThreadPool::WaitIdle()
{
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return queue.empty() && running == 0; });
}

void ThreadPool::Work()
{
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (queue.empty())
            return;
        Job job = std::move(queue.front());
        queue.pop_front();
        ++running;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& exception) {
            Log::Error(std::string("background job failed: ") + exception.what());
        } catch (...) {
            Log::Error("background job failed with an unknown exception");
        }
        job = nullptr;
        lock.lock();
        --running;
        if (queue.empty() && running == 0)
            idle.notify_all();
    }
}

}
