/*
 * Feeds jobs through one locked queue to threads that run them with the mutex released, so a slow
 * handler holds up neither Post() nor the other threads. Once `stopping` is set, a thread leaves
 * after its current job even if more are queued.
 */
#include "server/HttpWorkerPool.h"

#include "server/HttpResponseWriter.h"

#include "engine/core/ThreadName.h"

#include <string>

namespace Server {

HttpWorkerPool::~HttpWorkerPool()
{
    Stop();
}

void HttpWorkerPool::Start(int count, Handle handler)
{
    handle = std::move(handler);
    for (int i = 0; i < std::max(1, count); ++i) {
        threads.emplace_back([this, i] {
            Engine::SetThreadName("http-worker-" + std::to_string(i));
            Work();
        });
    }
}

void HttpWorkerPool::Post(HttpJob job)
{
    {
        std::lock_guard lock(mutex);
        jobs.push_back(std::move(job));
    }
    ready.notify_one();
}

void HttpWorkerPool::Stop()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    ready.notify_all();
    for (auto& thread : threads)
        thread.join();
    threads.clear();
    // Declared before the lock, so it is destroyed after the lock is released: the responders of
    // the dropped jobs then run their destructors without holding the mutex.
    std::deque<HttpJob> dropped;
    std::lock_guard lock(mutex);
    dropped.swap(jobs);
}

void HttpWorkerPool::Work()
{
    while (true) {
        HttpJob job;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        try {
            handle(job.request, job.respond);
        } catch (const std::exception& exception) {
            job.respond(HttpResponseWriter::Error(500, std::string("Internal error: ") + exception.what()));
        } catch (...) {
            job.respond(HttpResponseWriter::Error(500, "Internal error."));
        }
    }
}

}
