#pragma once

#include "server/HttpRequest.h"
#include "server/HttpResponder.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Server {

// A complete request and the way to answer it.
struct HttpJob {
    HttpRequest request;
    HttpResponder respond;
};

// The threads that run the handler on complete requests, first come first served. A handler
// that throws answers 500 and the thread goes on.
class HttpWorkerPool {
public:
    using Handle = std::function<void(const HttpRequest&, HttpResponder)>;

    HttpWorkerPool() = default;
    ~HttpWorkerPool();
    HttpWorkerPool(const HttpWorkerPool&) = delete;
    HttpWorkerPool& operator=(const HttpWorkerPool&) = delete;

    // Starts `threads` threads (at least one), named http-worker-N. Call once.
    void Start(int threads, Handle handle);
    void Post(HttpJob job);
    // Lets the jobs under way finish and joins the threads; jobs still waiting are dropped, and
    // their responders answer 500 to whoever still listens. Safe to call twice.
    void Stop();

private:
    void Work();

    Handle handle;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<HttpJob> jobs;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}
