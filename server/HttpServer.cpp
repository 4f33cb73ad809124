/*
 * Opens the listening socket and then runs the server as a set of event loops and a pool of
 * workers that share one Impl. Listen() binds the socket and opens the loops without starting a
 * thread, and Serve() stores the service and starts the workers and the loops. Stop() takes them
 * down in the other direction, loops first, and the destructor calls it. Serve() and Stop() hold
 * the same mutex from start to end, so neither sees the other half done, and a stopped server
 * cannot be started again.
 */
#include "server/HttpServer.h"

#include "server/HttpEventLoop.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace Server {

namespace {

// Descriptors kept free of connections for the database, the polls and the embedding process.
constexpr size_t DESCRIPTOR_RESERVE = 128;
constexpr size_t MIN_CONNECTIONS = 16;
constexpr int MAX_AUTOMATIC_EVENT_THREADS = 4;

// A configured limit is taken as it is. Otherwise the reserve comes off the descriptor limit: 1024
// descriptors leave 896 connections. The comparison comes before the subtraction because the
// unsigned result would wrap below 128; a limit of 100 gives the minimum of 16.
size_t ConnectionLimit(size_t configured)
{
    if (configured > 0)
        return configured;
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 20;
    size_t descriptors = size_t(limit.rlim_cur);
    return descriptors > DESCRIPTOR_RESERVE + MIN_CONNECTIONS ? descriptors - DESCRIPTOR_RESERVE : MIN_CONNECTIONS;
}

}

// The listening socket, the loops and the workers, and the state of starting and stopping.
struct HttpServer::Impl : HttpServerShared {
    uint16_t port = 0;
    std::mutex stopMutex;
    bool serving = false;
    bool stopped = false;

    ~Impl();

    Engine::Result<void> Listen();
};

// Stop() sets listenFd to -1 when it closes the socket itself, so that a number the system may
// have reused is not closed again here.
HttpServer::Impl::~Impl()
{
    if (listenFd >= 0)
        close(listenFd);
}

Engine::Result<void> HttpServer::Impl::Listen()
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    std::string serviceName = std::to_string(options.port);
    int status = getaddrinfo(options.host.c_str(), serviceName.c_str(), &hints, &addresses);
    if (status != 0)
        return Engine::MakeError("cannot resolve " + options.host + ": " + gai_strerror(status));

    std::string failure = "no address";
    for (addrinfo* address = addresses; address; address = address->ai_next) {
        int fd = socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0) {
            failure = std::strerror(errno);
            continue;
        }
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        // The kernel caps the backlog at its own maximum; thousands of clients connecting at
        // once then wait in it instead of being turned away.
        if (bind(fd, address->ai_addr, address->ai_addrlen) == 0 && listen(fd, 65535) == 0) {
            listenFd = fd;
            break;
        }
        // Read before close(), which may change errno. Only the last address's failure reaches the
        // caller.
        failure = std::strerror(errno);
        close(fd);
    }
    freeaddrinfo(addresses);
    if (listenFd < 0)
        return Engine::MakeError("cannot listen on " + options.host + ":" + serviceName + ": " + failure);

    // Asks the socket for its port, since with options.port at 0 the system chose it during
    // bind().
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);

    connectionLimit = ConnectionLimit(options.maxConnections);
    int count = options.eventThreads;
    if (count <= 0)
        count = std::clamp(int(std::thread::hardware_concurrency()), 1, MAX_AUTOMATIC_EVENT_THREADS);
    // Each loop keeps to this Impl by reference. Impl lives behind a unique_ptr, so its address
    // holds when HttpServer takes it over.
    for (int i = 0; i < count; ++i) {
        loops.push_back(std::make_unique<HttpEventLoop>(*this, size_t(i)));
        KELVARA_TRY_VOID(loops.back()->Open());
    }
    return {};
}

HttpServer::HttpServer(std::unique_ptr<Impl> impl)
    : impl(std::move(impl))
{
}

Engine::Result<std::unique_ptr<HttpServer>> HttpServer::Start(HttpServerOptions options, Handler handler, AccessLog accessLog)
{
    auto server = KELVARA_TRY(Listen(std::move(options)));
    server->Serve(std::move(handler), std::move(accessLog));
    return server;
}

Engine::Result<std::unique_ptr<HttpServer>> HttpServer::Listen(HttpServerOptions options)
{
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    // One body of the largest allowed size must always fit.
    impl->options.maxBufferedBodyBytes = std::max(impl->options.maxBufferedBodyBytes, impl->options.maxBodyBytes);
    impl->budget = impl->options.memoryBudget ? impl->options.memoryBudget : std::make_shared<MemoryBudget>(impl->options.maxBufferedBodyBytes);
    KELVARA_TRY_VOID(impl->Listen());
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

void HttpServer::Serve(Handler handler, AccessLog accessLog)
{
    HttpService service;
    // Wraps a handler that returns its response into one that answers through `respond`. If the
    // handler throws, `respond` has not been called yet and the worker pool answers 500.
    // `answerAtOnce` stays empty.
    service.handle = [handler = std::move(handler)](const HttpRequest& request, HttpResponder respond) { respond(handler(request)); };
    Serve(std::move(service), std::move(accessLog));
}

void HttpServer::Serve(HttpService service, AccessLog accessLog)
{
    Impl* state = impl.get();
    std::lock_guard lock(state->stopMutex);
    if (state->stopped || state->serving)
        return;
    // The service and the log are in place before the first thread starts, so no thread can find
    // them half set.
    state->serving = true;
    state->service = std::move(service);
    state->accessLog = std::move(accessLog);
    state->workers.Start(state->options.workerThreads, state->service.handle);
    for (auto& loop : state->loops)
        loop->Start();
}

HttpServer::~HttpServer()
{
    Stop();
}

uint16_t HttpServer::Port() const
{
    return impl->port;
}

void HttpServer::Stop()
{
    std::lock_guard lock(impl->stopMutex);
    if (impl->stopped)
        return;
    impl->stopped = true;
    if (!impl->serving) {
        // Listened but never served: only the socket to close.
        close(impl->listenFd);
        impl->listenFd = -1;
        return;
    }
    impl->stopRequested = true;
    // All loops are woken before the first is joined, so they wind down side by side.
    for (auto& loop : impl->loops)
        loop->Wake();
    for (auto& loop : impl->loops)
        loop->Join();
    // The workers outlast the loops, so a handler may still answer after its loop has ended.
    // DropMail() waits until no worker is left to do so.
    impl->workers.Stop();
    for (auto& loop : impl->loops)
        loop->DropMail();
}

}
