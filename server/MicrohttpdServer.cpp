/*
 * Serves HTTP through libmicrohttpd: the library's epoll threads read the requests and call back
 * into Impl, while worker threads run the handler that may block. Each request has one Exchange,
 * made in BeginRequest(), filled and answered over several calls of Access(), and logged and let
 * go in Completed(). A request that `answerAtOnce` does not settle is suspended in Run() and
 * handed to a worker; its responder stores the reply and resumes the connection, and the next
 * Access() queues that reply. Stop() ends the daemon before the workers, because suspended
 * requests need a worker to be answered.
 */
#include "server/MicrohttpdServer.h"

#include "engine/core/ThreadName.h"

#include <nlohmann/json.hpp>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Server {

namespace {

using Clock = std::chrono::steady_clock;

// How long Stop() waits for suspended requests before it ends the daemon regardless.
constexpr auto SHUTDOWN_GRACE = std::chrono::seconds(3);
constexpr size_t DESCRIPTOR_RESERVE = 128;
constexpr size_t MIN_CONNECTIONS = 16;

// Gives the address without its port. The text stays "?" for a missing address or a family other
// than IPv4 and IPv6.
std::string FormatAddress(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (!address)
        return text;
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return text;
}

// Asks for the connection to be closed because the 411, 413 and 503 go out before the body is
// read: what the client still sends is that body, not a next request.
HttpResponse ErrorResponse(int status, const std::string& message)
{
    auto response = HttpResponse::Json(status, nlohmann::json { { "error", message } }.dump());
    response.closeConnection = true;
    return response;
}

// With no configured limit, 256 descriptors leave 128 connections and 140 give the minimum of 16,
// as 140 is not above 128 + 16. An unlimited or unreadable descriptor limit gives 1048576.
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

struct MicrohttpdServer::Impl {
    // One request from its first line until libmicrohttpd is done with it. Shared with the
    // responder, which may outlive the connection.
    struct Exchange {
        Impl* server = nullptr;
        // Null once the library is done with the request. Read by the responder and cleared by
        // Completed() under `mutex`, as is `reply` when it is stored and taken.
        MHD_Connection* connection = nullptr;
        std::string target;
        HttpRequest request;
        // Set by the first Access(). Without it Completed() writes no log entry, as the method and
        // address were never filled in.
        bool started = false;
        bool answered = false;
        size_t contentLength = 0;
        // This request's share of the server's total. Whoever gives it back sets it to 0, so
        // Queue() and Completed() can both do so without counting it twice.
        size_t reservedBodyBytes = 0;
        int status = 0;
        // Taken when BeginRequest() makes the exchange, so the logged duration leaves out the time
        // a connection sat idle before it.
        Clock::time_point start = Clock::now();
        std::mutex mutex;
        std::optional<HttpResponse> reply;
    };
    // The library carries one plain pointer per request. This heap object puts a shared_ptr behind
    // it, so deleting the slot drops only the library's share and a responder can keep the
    // exchange alive.
    struct Slot {
        std::shared_ptr<Exchange> exchange;
    };

    HttpServerOptions options;
    HttpService service;
    HttpServer::AccessLog accessLog;
    int listenFd = -1;
    uint16_t port = 0;
    MHD_Daemon* daemon = nullptr;
    bool serving = false;
    bool stopped = false;
    std::mutex stopMutex;

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<std::function<void()>> jobs;
    bool workersStopping = false;
    std::vector<std::thread> workers;
    std::atomic<size_t> reservedBodyBytes { 0 };
    // Requests handed to a worker whose reply Access() has not picked up yet. Stop() waits for it
    // to reach 0.
    std::atomic<size_t> suspended { 0 };

    ~Impl()
    {
        if (listenFd >= 0)
            close(listenFd);
    }

    Engine::Result<void> Listen();
    void Work();
    void Dispatch(std::function<void()> job);
    bool ReserveBody(size_t bytes);

    static void* BeginRequest(void* self, const char* uri, MHD_Connection* connection);
    static MHD_Result Access(void* self, MHD_Connection* connection, const char* url, const char* method, const char* version,
        const char* uploadData, size_t* uploadSize, void** state);
    static void Completed(void* self, MHD_Connection* connection, void** state, MHD_RequestTerminationCode code);
    // Returns the length without changing the text, which turns off the library's own
    // percent-decoding.
    static size_t Unescape(void*, MHD_Connection*, char* text) { return std::strlen(text); }

    MHD_Result Queue(Exchange& exchange, HttpResponse response);
    MHD_Result Run(Exchange& exchange, const std::shared_ptr<Exchange>& shared);
};

Engine::Result<void> MicrohttpdServer::Impl::Listen()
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
        if (bind(fd, address->ai_addr, address->ai_addrlen) == 0 && listen(fd, 65535) == 0) {
            listenFd = fd;
            break;
        }
        // Saved before close() can overwrite errno.
        failure = std::strerror(errno);
        close(fd);
    }
    freeaddrinfo(addresses);
    if (listenFd < 0)
        return Engine::MakeError("cannot listen on " + options.host + ":" + serviceName + ": " + failure);
    // Reads the port back from the socket, as port 0 lets the system pick one.
    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port : reinterpret_cast<sockaddr_in&>(bound).sin_port);
    return {};
}

void MicrohttpdServer::Impl::Work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(jobMutex);
            jobReady.wait(lock, [&] { return workersStopping || !jobs.empty(); });
            // Tests the queue and not `workersStopping`, so jobs queued before the stop are still
            // run and a thread leaves only when none is left.
            if (jobs.empty())
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }
}

void MicrohttpdServer::Impl::Dispatch(std::function<void()> job)
{
    {
        std::lock_guard lock(jobMutex);
        jobs.push_back(std::move(job));
    }
    jobReady.notify_one();
}

bool MicrohttpdServer::Impl::ReserveBody(size_t bytes)
{
    // The check and the addition must be one step, or two uploads could both pass. With a limit of
    // 100 and 60 held, two requests for 30 may both read 60; one raises it to 90, the other's
    // exchange fails and reloads 90, and 120 is refused.
    size_t held = reservedBodyBytes.load();
    do {
        if (held + bytes > options.maxBufferedBodyBytes)
            return false;
    } while (!reservedBodyBytes.compare_exchange_weak(held, held + bytes));
    return true;
}

// Called by the library with the raw request target, before Access(). The returned slot becomes
// the `*state` of the later callbacks, and Completed() deletes it.
void* MicrohttpdServer::Impl::BeginRequest(void* self, const char* uri, MHD_Connection* connection)
{
    auto* slot = new Slot { std::make_shared<Exchange>() };
    slot->exchange->server = static_cast<Impl*>(self);
    slot->exchange->connection = connection;
    slot->exchange->target = uri ? uri : "/";
    return slot;
}

// Answers the request, on an event thread. The body's reservation is returned here and not at the
// end of the connection's write, so a slow reader does not keep other uploads out.
MHD_Result MicrohttpdServer::Impl::Queue(Exchange& exchange, HttpResponse response)
{
    reservedBodyBytes -= exchange.reservedBodyBytes;
    exchange.reservedBodyBytes = 0;
    exchange.answered = true;
    exchange.status = response.status;
    // The response body moves to the heap because the library sends it after this method has
    // returned; the free callback deletes it when the last reference to the response goes.
    auto* body = new std::string(std::move(response.body));
    MHD_Response* answer = MHD_create_response_from_buffer_with_free_callback_cls(
        body->size(), body->data(),
        [](void* text) { delete static_cast<std::string*>(text); }, body);
    for (const auto& [name, value] : response.headers)
        MHD_add_response_header(answer, name.c_str(), value.c_str());
    if (response.closeConnection)
        MHD_add_response_header(answer, MHD_HTTP_HEADER_CONNECTION, "close");
    MHD_Result queued = MHD_queue_response(exchange.connection, unsigned(response.status), answer);
    // Drops only this method's reference. The queued response holds its own until it is sent.
    MHD_destroy_response(answer);
    return queued;
}

// Called once the whole body is in. `answerAtOnce` runs right here on the event thread, so it must
// not block; without an answer from it the request goes to a worker.
MHD_Result MicrohttpdServer::Impl::Run(Exchange& exchange, const std::shared_ptr<Exchange>& shared)
{
    if (service.answerAtOnce) {
        std::optional<HttpResponse> answer;
        try {
            answer = service.answerAtOnce(exchange.request);
        } catch (const std::exception& exception) {
            answer = ErrorResponse(500, std::string("Internal error: ") + exception.what());
        }
        if (answer)
            return Queue(exchange, std::move(*answer));
    }
    // Suspending and counting come before Dispatch(): a worker may answer at once, and its resume
    // and the matching decrement must not run ahead of them.
    MHD_suspend_connection(exchange.connection);
    ++suspended;
    Dispatch([this, shared] {
        HttpResponder respond([shared](HttpResponse response) {
            // The lock keeps Completed() from ending the exchange between the test and the resume.
            // An answer that comes after Completed() finds no connection and is dropped.
            std::lock_guard lock(shared->mutex);
            if (!shared->connection)
                return;
            shared->reply = std::move(response);
            MHD_resume_connection(shared->connection);
        });
        service.handle(shared->request, respond);
    });
    return MHD_YES;
}

// The library calls this first with the headers alone, then for each piece of the body, then with
// no data when the body is complete, and once more after a resume. The exchange's fields tell
// these calls apart.
MHD_Result MicrohttpdServer::Impl::Access(void* self, MHD_Connection* connection, const char* url, const char* method,
    const char* version, const char* uploadData, size_t* uploadSize, void** state)
{
    Impl& server = *static_cast<Impl*>(self);
    auto& shared = static_cast<Slot*>(*state)->exchange;
    Exchange& exchange = *shared;
    (void)url;
    if (!exchange.started) {
        exchange.started = true;
        HttpRequest& request = exchange.request;
        request.method = method;
        request.target = exchange.target;
        // Splits at the first '?': "/a?b=1" gives path "/a" and query "b=1". Without one, the path
        // is the whole target and the query is empty. The target from BeginRequest() is used
        // because `url` comes without its query.
        size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        request.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
        request.versionMinor = std::strcmp(version, MHD_HTTP_VERSION_1_0) == 0 ? 0 : 1;
        // Header names are put in lower case, the form in which they are looked up below.
        MHD_get_connection_values(
            connection, MHD_HEADER_KIND,
            [](void* into, MHD_ValueKind, const char* key, const char* value) {
                std::string name = key;
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
                static_cast<HttpRequest*>(into)->headers.emplace_back(std::move(name), value ? value : "");
                return MHD_YES;
            },
            &request);
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        request.remoteAddress = FormatAddress(info ? info->client_addr : nullptr);
        // A chunked body has no length in advance, and both the size check and the reservation
        // need one.
        if (request.Header("transfer-encoding"))
            return server.Queue(exchange, ErrorResponse(411, "Chunked request bodies are not accepted; send a Content-Length."));
        if (const std::string* length = request.Header("content-length"))
            exchange.contentLength = size_t(std::strtoull(length->c_str(), nullptr, 10));
        // Judged on the declared length, before any of the body is stored. It also bounds what is
        // reserved below.
        if (exchange.contentLength > server.options.maxBodyBytes)
            return server.Queue(exchange, ErrorResponse(413, "The request body is larger than " + std::to_string(server.options.maxBodyBytes) + " bytes."));
        if (!server.ReserveBody(exchange.contentLength))
            return server.Queue(exchange, ErrorResponse(503, "Too many large requests at once; try again later."));
        exchange.reservedBodyBytes = exchange.contentLength;
        request.body.reserve(exchange.contentLength);
        // An answer queued before the library has read the whole request closes the
        // connection, so even a request without a body is answered on the next call.
        return MHD_YES;
    }
    // Setting the size to 0 tells the library that the whole piece was taken; otherwise it would
    // offer the rest again.
    if (*uploadSize > 0) {
        exchange.request.body.append(uploadData, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    // Without new data the body is complete. A stored reply means that a responder resumed the
    // connection; no reply and no earlier answer means that the request has yet to be run.
    std::optional<HttpResponse> reply;
    {
        std::lock_guard lock(exchange.mutex);
        reply.swap(exchange.reply);
    }
    if (reply) {
        --server.suspended;
        return server.Queue(exchange, std::move(*reply));
    }
    if (exchange.answered)
        return MHD_YES;
    return server.Run(exchange, shared);
}

// Runs for answered requests and for connections that broke off alike, so it returns a reservation
// that Queue() never got to.
void MicrohttpdServer::Impl::Completed(void* self, MHD_Connection*, void** state, MHD_RequestTerminationCode)
{
    Impl& server = *static_cast<Impl*>(self);
    auto* slot = static_cast<Slot*>(*state);
    if (!slot)
        return;
    Exchange& exchange = *slot->exchange;
    server.reservedBodyBytes -= exchange.reservedBodyBytes;
    exchange.reservedBodyBytes = 0;
    {
        // From here on a late responder sees null and leaves the connection alone, as the library
        // may free it after this callback.
        std::lock_guard lock(exchange.mutex);
        exchange.connection = nullptr;
    }
    if (server.accessLog && exchange.started) {
        HttpAccessEntry entry;
        entry.remoteAddress = exchange.request.remoteAddress;
        entry.method = exchange.request.method;
        entry.target = exchange.target;
        entry.status = exchange.status;
        entry.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - exchange.start);
        try {
            server.accessLog(entry);
        } catch (...) {
            // A failing log must not take the connection down with it.
        }
    }
    delete slot;
    *state = nullptr;
}

MicrohttpdServer::MicrohttpdServer(std::unique_ptr<Impl> impl)
    : impl(std::move(impl))
{
}

MicrohttpdServer::~MicrohttpdServer()
{
    Stop();
}

Engine::Result<std::unique_ptr<MicrohttpdServer>> MicrohttpdServer::Listen(HttpServerOptions options)
{
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    impl->options.maxBufferedBodyBytes = std::max(impl->options.maxBufferedBodyBytes, impl->options.maxBodyBytes);
    KELVARA_TRY_VOID(impl->Listen());
    return std::unique_ptr<MicrohttpdServer>(new MicrohttpdServer(std::move(impl)));
}

void MicrohttpdServer::Serve(HttpService service, HttpServer::AccessLog accessLog)
{
    Impl* state = impl.get();
    std::lock_guard lock(state->stopMutex);
    if (state->stopped || state->serving)
        return;
    state->serving = true;
    // Stored before any worker or the daemon starts, since both use them without a lock.
    state->service = std::move(service);
    state->accessLog = std::move(accessLog);
    for (int i = 0; i < std::max(1, state->options.workerThreads); ++i) {
        // The threads use Impl through a plain pointer. That holds because the destructor calls
        // Stop(), which joins them before Impl is destroyed.
        state->workers.emplace_back([state, i] {
            Engine::SetThreadName("http-worker-" + std::to_string(i));
            state->Work();
        });
    }
    // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into one
    // thread.
    unsigned poolSize = unsigned(state->options.eventThreads > 0 ? state->options.eventThreads
                                                                 : std::clamp(int(std::thread::hardware_concurrency()), 1, 4));
    // The library counts in whole seconds and takes 0 as no time-out, so 500 ms must become 1 and
    // not 0. 1500 ms is cut to 1 as well.
    unsigned idleSeconds = unsigned(std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(state->options.idleTimeout).count()));
    // Run() depends on the suspend and resume flag. The options pass through C varargs, which
    // convert nothing, so the numbers are cast to the types the library reads; the connection
    // limit is capped first so that it fits an unsigned int.
    state->daemon = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_TURBO, 0, nullptr, nullptr,
        &Impl::Access, state,
        MHD_OPTION_LISTEN_SOCKET, state->listenFd,
        MHD_OPTION_THREAD_POOL_SIZE, poolSize,
        MHD_OPTION_CONNECTION_LIMIT, unsigned(std::min<size_t>(ConnectionLimit(state->options.maxConnections), 1u << 30)),
        MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(state->options.maxHeadBytes * 2),
        MHD_OPTION_URI_LOG_CALLBACK, &Impl::BeginRequest, state,
        MHD_OPTION_NOTIFY_COMPLETED, &Impl::Completed, state,
        MHD_OPTION_UNESCAPE_CALLBACK, &Impl::Unescape, state,
        MHD_OPTION_END);
    if (state->daemon)
        state->listenFd = -1;
}

uint16_t MicrohttpdServer::Port() const
{
    return impl->port;
}

void MicrohttpdServer::Stop()
{
    std::lock_guard lock(impl->stopMutex);
    if (impl->stopped)
        return;
    impl->stopped = true;
    if (impl->daemon) {
        MHD_quiesce_daemon(impl->daemon);
        // Polls every 10 ms while the workers finish the suspended requests, and goes on after
        // three seconds even if some are left.
        auto deadline = Clock::now() + SHUTDOWN_GRACE;
        while (impl->suspended > 0 && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        MHD_stop_daemon(impl->daemon);
        impl->daemon = nullptr;
    }
    {
        // Only after the daemon has stopped can no callback dispatch another job. The flag is set
        // under the mutex so that a worker about to wait cannot miss the wake-up.
        std::lock_guard jobsLock(impl->jobMutex);
        impl->workersStopping = true;
    }
    impl->jobReady.notify_all();
    for (auto& worker : impl->workers)
        worker.join();
}

}
