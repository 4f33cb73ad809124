#pragma once

#include "engine/core/Result.h"
#include "server/HttpConnection.h"
#include "server/HttpMailbox.h"
#include "server/HttpResponseWriter.h"
#include "server/HttpServer.h"
#include "server/HttpWorkerPool.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Server {

struct HttpServerShared;

// One event thread of the HTTP server: its poll, its connections and its mailbox. It reads
// heads and bodies, enforces the limits and time-outs, answers at once what the service can,
// hands the rest to the worker pool and writes the answers that come back through its
// mailbox. The first loop also accepts and deals the new connections out to all in turn.
class HttpEventLoop {
public:
    HttpEventLoop(HttpServerShared& server, size_t index);
    ~HttpEventLoop();
    HttpEventLoop(const HttpEventLoop&) = delete;
    HttpEventLoop& operator=(const HttpEventLoop&) = delete;

    Engine::Result<void> Open();
    // Starts the loop's thread.
    void Start();
    // Wakes the loop, so that it sees a stop request or a request to shed connections.
    void Wake() { mailbox->Wake(); }
    // Joins the thread once it has shut down.
    void Join();
    // Drops what the mailbox holds and whatever is posted later (answers that come too late).
    void DropMail() { mailbox->Close(); }

private:
    enum class Progress {
        NeedMore,
        Dispatched,
        Closed,
    };

    void Run();
    void Accept(HttpClock::time_point now);
    void PauseAccepting(HttpClock::time_point now);
    void Adopt(HttpMailbox::Arrival arrival, HttpClock::time_point now);
    size_t Evict(size_t wanted);
    void OnEvent(uint64_t id, uint32_t events, HttpClock::time_point now);
    bool Receive(HttpConnection& connection, HttpClock::time_point now);
    bool Pump(HttpConnection& connection, HttpClock::time_point now);
    Progress TryDispatch(HttpConnection& connection, HttpClock::time_point now);
    void Respond(HttpConnection& connection, HttpResponse response, HttpClock::time_point now);
    void RespondError(HttpConnection& connection, int status, const std::string& message, HttpClock::time_point now);
    bool Flush(HttpConnection& connection, HttpClock::time_point now);
    void UpdateInterest(HttpConnection& connection);
    void SetDeadline(HttpConnection& connection, HttpClock::time_point deadline);
    void BeginRequest(HttpConnection& connection, HttpClock::time_point now);
    void Close(HttpConnection& connection);
    void TakeMail(HttpClock::time_point now);
    void Resume(HttpClock::time_point now);
    void Sweep(HttpClock::time_point now);
    void BeginShutdown(HttpClock::time_point now);

    HttpServerShared& server;
    size_t index;
    int epollFd = -1;
    std::shared_ptr<HttpMailbox> mailbox = std::make_shared<HttpMailbox>();
    std::thread thread;

public:
    // The number of connections, read by the accepting thread when it looks for room.
    std::atomic<size_t> size { 0 };
    std::atomic<bool> shedRequested { false };

private:
    // Owned by the loop's thread.
    std::unordered_map<uint64_t, std::unique_ptr<HttpConnection>> connections;
    uint64_t nextId;
    HttpClock::time_point nextSweep = HttpClock::time_point::max();
    bool acceptPaused = false;
    HttpClock::time_point acceptResume;
    size_t nextLoop = 0;
    bool shuttingDown = false;
    HttpClock::time_point shutdownDeadline;
    // When a response was last written out, and whether the last request came soon after the
    // answer before it, so that the loop polls a moment before it sleeps.
    HttpClock::time_point lastAnswer;
    bool quickClients = false;
    // Connections with pipelined requests left over from their last turn.
    std::vector<uint64_t> resume;
    std::vector<HttpMailbox::Arrival> arrivals;
    std::vector<HttpMailbox::Reply> replies;
    HttpResponseWriter writer;
};

// What the event loops and the worker pool of one server share.
struct HttpServerShared {
    HttpServerOptions options;
    HttpService service;
    HttpServer::AccessLog accessLog;
    // Closed by the first loop when it shuts down.
    int listenFd = -1;
    size_t connectionLimit = 0;
    std::vector<std::unique_ptr<HttpEventLoop>> loops;
    HttpWorkerPool workers;
    std::atomic<bool> stopRequested { false };
    std::atomic<size_t> openConnections { 0 };
    // Where request bodies are held; never null once the server listens.
    std::shared_ptr<MemoryBudget> budget;
};

}
