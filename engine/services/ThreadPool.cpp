/*
 * Runs queued jobs on a fixed set of threads that share one queue, guarded by one mutex. Run adds
 * a job and wakes a worker, and Work takes jobs until the pool stops and the queue is empty.
 * ForEach queues helpers that share a Batch with the calling thread, which works through the
 * indices too.
 */
#include "engine/services/ThreadPool.h"

#include "engine/core/Log.h"
#include "engine/core/ThreadName.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <string>

namespace Engine {

namespace {

// The indices of one ForEach, handed out one at a time to every thread that helps. Helpers that
// start after the last index was handed out find nothing to do and never touch `body`.
struct Batch {
    // Goes past `count`: each thread that drains takes one index too many, which ends its loop.
    std::atomic<std::size_t> next = 0;
    std::size_t count = 0;
    const std::function<void(std::size_t)>* body = nullptr;
    std::mutex mutex;
    std::condition_variable done;
    std::size_t finished = 0;

    void Drain()
    {
        std::size_t ran = 0;
        for (std::size_t index; (index = next.fetch_add(1)) < count; ++ran) {
            try {
                (*body)(index);
            } catch (const std::exception& exception) {
                Log::Error(std::string("background job failed: ") + exception.what());
            } catch (...) {
                Log::Error("background job failed with an unknown exception");
            }
        }
        if (ran == 0)
            return;
        // The count changes under the mutex, so the caller in ForEach cannot miss the notification
        // between its check and its sleep.
        std::lock_guard lock(mutex);
        finished += ran;
        if (finished == count)
            done.notify_all();
    }
};

}

ThreadPool::ThreadPool(int count)
{
    count = std::max(count, 1);
    workers.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        workers.emplace_back([this, i] {
            SetThreadName("pool-" + std::to_string(i));
            Work();
        });
    }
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

void ThreadPool::ForEach(std::size_t count, const std::function<void(std::size_t)>& body)
{
    if (count == 0)
        return;
    auto batch = std::make_shared<Batch>();
    batch->count = count;
    batch->body = &body;
    // The caller takes a share itself: 3 indices on 4 workers queue 2 helpers.
    std::size_t helpers = std::min(workers.size(), count - 1);
    for (std::size_t i = 0; i < helpers; ++i)
        Run([batch] { batch->Drain(); });
    batch->Drain();
    std::unique_lock lock(batch->mutex);
    // Waits for the indices, not for the helpers. ForEach called from inside a job therefore
    // finishes even when no worker is free; a late helper keeps the Batch alive through its
    // shared_ptr.
    batch->done.wait(lock, [&] { return batch->finished == batch->count; });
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
        // An empty queue here means that the pool is stopping; jobs still queued are run first.
        if (queue.empty())
            return;
        Job job = std::move(queue.front());
        queue.pop_front();
        // Raised under the same lock as the pop, so WaitIdle never sees an empty queue while a job
        // is in hand but not counted.
        ++running;
        lock.unlock();
        try {
            job();
        } catch (const std::exception& exception) {
            Log::Error(std::string("background job failed: ") + exception.what());
        } catch (...) {
            Log::Error("background job failed with an unknown exception");
        }
        // Destroys what the job captured before it counts as finished, and outside the lock, since
        // a destructor there might use the pool.
        job = nullptr;
        lock.lock();
        --running;
        if (queue.empty() && running == 0)
            idle.notify_all();
    }
}

}
