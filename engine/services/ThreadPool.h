#pragma once

#include "engine/core/MainThread.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace Engine {

// A small pool of worker threads for background jobs (record writes). Jobs run in no
// guaranteed order and may run at the same time. A continuation runs later on the frame
// thread: it is posted to MainThread when its job has finished. An exception thrown by a job
// is caught on the worker and logged; the continuation of that job is then skipped.
class ThreadPool {
public:
    using Job = std::function<void()>;

    // A pool with `workers` threads (at least one).
    explicit ThreadPool(int workers);
    // Lets the workers finish every queued job, then joins them.
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The process-wide pool, sized from the hardware (1 to 4 workers). It is never destroyed,
    // so the application calls WaitIdle() before it exits to let queued writes finish.
    static ThreadPool& Shared();
    static int DefaultWorkerCount();

    void Run(Job job);

    // Runs `job` on a worker, then `continuation` on the frame thread. When the job returns a
    // value (say a Result<void>), the continuation receives it; otherwise it takes no argument.
    template<typename JobFunction, typename Continuation>
    void Run(JobFunction job, Continuation continuation)
    {
        using Value = std::invoke_result_t<JobFunction&>;
        if constexpr (std::is_void_v<Value>) {
            Run(Job([job = std::move(job), continuation = std::move(continuation)]() mutable {
                job();
                MainThread::Post(std::move(continuation));
            }));
        } else {
            Run(Job([job = std::move(job), continuation = std::move(continuation)]() mutable {
                auto value = std::make_shared<Value>(job());
                MainThread::Post([continuation = std::move(continuation), value]() mutable { continuation(std::move(*value)); });
            }));
        }
    }

    // Calls `body(i)` once for every i below `count`, on the calling thread and on whichever
    // workers are free meanwhile, and returns when every call has returned. The calls run at the
    // same time, in no order: `body` must be safe to call from several threads and should write
    // only what belongs to its index. A busy pool only means that the calling thread does more of
    // the work. An exception thrown by `body` is logged and that index is counted as done.
    void ForEach(std::size_t count, const std::function<void(std::size_t index)>& body);

    // Blocks until the queue is empty and no job is running. Continuations of the finished jobs
    // are in the frame thread's inbox by then.
    void WaitIdle();

    int WorkerCount() const { return int(workers.size()); }

private:
    void Work();

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> queue;
    std::vector<std::thread> workers;
    int running = 0;
    bool stopping = false;
};

}
