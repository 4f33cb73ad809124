#pragma once

#include "engine/core/Result.h"
#include "server/HttpRequest.h"
#include "server/HttpResponder.h"
#include "server/HttpResponse.h"
#include "server/MemoryBudget.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Server {

struct HttpServerOptions {
    // A numeric address or a name that resolves to one; the first address that binds is used.
    std::string host = "127.0.0.1";
    // 0 picks a free port; Port() tells which.
    uint16_t port = 0;
    int workerThreads = 4;
    // Threads that wait on the connections; 0 picks one a core, at most 4.
    int eventThreads = 0;
    size_t maxHeadBytes = 16 * 1024;
    // Larger bodies are answered 413 as soon as their Content-Length is read.
    size_t maxBodyBytes = 16 * 1024 * 1024;
    // Connections open at one time; 0 allows as many as the process's descriptor limit leaves
    // room for. At the limit the connection that waited longest without a request under way is
    // closed to make room; a newcomer gets 503 only when every connection is busy.
    size_t maxConnections = 0;
    // All request bodies being received or handled at one time; a request whose body would go
    // beyond it is answered 503, so many large uploads at once cannot exhaust memory. Used when
    // no `memoryBudget` is given.
    size_t maxBufferedBodyBytes = 256 * 1024 * 1024;
    // The budget that bodies are held in, shared with what the handler holds (the trees parsed
    // from them). A body larger than its whole limit is answered 413.
    std::shared_ptr<MemoryBudget> memoryBudget;
    // Time allowed from the first byte of a request until the end of its head; then 408. Keeps
    // half-sent requests from holding connections.
    std::chrono::milliseconds headTimeout { 5000 };
    // Time allowed from the first byte of a request until its last; then 408.
    std::chrono::milliseconds requestTimeout { 30000 };
    // Time an open connection may wait for its next request.
    std::chrono::milliseconds idleTimeout { 5000 };
    // Time a response may wait for the client to read more of it.
    std::chrono::milliseconds writeTimeout { 30000 };
};

// One line of the access log. Never holds the request body.
struct HttpAccessEntry {
    std::string remoteAddress;
    // "-" when the request line could not be read.
    std::string method;
    std::string target;
    int status = 0;
    std::chrono::microseconds duration { 0 };
};

// What the server does with complete requests.
struct HttpService {
    // Called first, on an event thread: the answer when it is at hand without waiting for
    // storage or a lock held long; none hands the request to `handle`. May be empty.
    std::function<std::optional<HttpResponse>(const HttpRequest&)> answerAtOnce;
    // Called on a worker thread; may block. Answers through `respond`, at once or later from
    // any thread.
    std::function<void(const HttpRequest&, HttpResponder respond)> handle;
};

// A small HTTP/1.1 server on POSIX sockets: a few event threads wait on the connections with
// epoll, read heads and Content-Length bodies, enforce the limits and time-outs, and write
// responses; a few worker threads run the handler. Keep-alive and pipelined requests are
// served in order, one request per connection at a time.
class HttpServer {
public:
    // Called on a worker thread; may run on several workers at once.
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
    // Called on an event thread once per answered request; may run on several at once.
    using AccessLog = std::function<void(const HttpAccessEntry&)>;

    static Engine::Result<std::unique_ptr<HttpServer>> Start(HttpServerOptions options, Handler handler, AccessLog accessLog);
    // Binds and listens without answering yet: clients wait in the backlog until Serve(). Lets
    // a caller claim the port before it creates anything that a failed start would leave behind.
    static Engine::Result<std::unique_ptr<HttpServer>> Listen(HttpServerOptions options);
    // Starts answering the listening socket. Call once, after Listen().
    void Serve(HttpService service, AccessLog accessLog);
    void Serve(Handler handler, AccessLog accessLog);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    uint16_t Port() const;
    // Stops accepting, lets requests under way finish (for at most a few seconds), closes
    // every connection and joins the threads. Answers given later are dropped. Safe to call twice.
    void Stop();

private:
    struct Impl;
    explicit HttpServer(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl;
};

}
