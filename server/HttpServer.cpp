#include "server/HttpServer.h"

#include "server/HttpMailbox.h"
#include "server/HttpRequestParser.h"
#include "server/MicrohttpdServer.h"

#include "engine/core/ThreadName.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Server {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t LISTEN_TAG = 0;
constexpr uint64_t WAKE_TAG = 1;
constexpr uint64_t FIRST_CONNECTION_ID = 2;
constexpr auto LINGER_TIME = std::chrono::seconds(2);
constexpr auto SHUTDOWN_GRACE = std::chrono::seconds(3);
constexpr auto ACCEPT_PAUSE = std::chrono::milliseconds(100);
// Deadlines are checked at most this often, so that many connections whose deadlines fall a
// moment apart are swept together instead of one scan each.
constexpr auto SWEEP_GRANULARITY = std::chrono::milliseconds(10);
// Connections taken from the backlog per wake-up, so that a burst of new clients does not
// hold up the ones already served.
constexpr int ACCEPT_BURST = 64;
// Pipelined requests answered on one connection before the others get their turn.
constexpr int PIPELINE_BURST = 32;
// Descriptors kept free of connections for the database, the polls and the embedding process.
constexpr size_t DESCRIPTOR_RESERVE = 128;
constexpr size_t MIN_CONNECTIONS = 16;
constexpr int MAX_AUTOMATIC_EVENT_THREADS = 4;

enum class ConnectionState {
    // Waiting for (the rest of) a request.
    Reading,
    // The handler runs; nothing is read meanwhile.
    Processing,
    // The response is being written.
    Writing,
    // The response is out and the write side shut; reading and dropping what the client still
    // sends, so that closing does not reset the connection before the client read the answer.
    Draining,
};

struct Connection {
    uint64_t id = 0;
    int fd = -1;
    std::string remoteAddress;
    ConnectionState state = ConnectionState::Reading;
    std::string input;
    bool headParsed = false;
    // The request being read; it moves to a worker once complete. What the response and the
    // access log need of it is kept beside it.
    HttpRequest request;
    std::string method;
    std::string target;
    bool keepAlive = true;
    size_t contentLength = 0;
    // Bytes of the body budget this connection's request holds until it is answered.
    size_t reservedBodyBytes = 0;
    bool requestStarted = false;
    Clock::time_point requestStart;
    // When the connection last began to wait for a request; the longest waiting makes room first.
    Clock::time_point idleSince;
    std::string output;
    size_t outputOffset = 0;
    bool closeAfterWrite = false;
    // The peer went away while its request was processed; close once the answer comes.
    bool abandoned = false;
    Clock::time_point deadline = Clock::time_point::max();
    uint32_t events = 0;
};

struct Job {
    HttpRequest request;
    HttpResponder respond;
};

enum class Progress { NeedMore,
    Dispatched,
    Closed };

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    }
    return "Unknown";
}

std::string FormatAddress(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

std::string HttpDate()
{
    std::time_t now = std::time(nullptr);
    std::tm parts {};
    gmtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

void AppendWithoutLineBreaks(std::string& text, const std::string& part)
{
    for (char c : part) {
        if (c != '\r' && c != '\n')
            text += c;
    }
}

HttpResponse ErrorResponse(int status, const std::string& message)
{
    auto response = HttpResponse::Json(status, nlohmann::json { { "error", message } }.dump());
    response.closeConnection = true;
    return response;
}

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

struct HttpServer::Impl {
    struct EventLoop;

    HttpServerOptions options;
    std::unique_ptr<MicrohttpdServer> library;
    HttpService service;
    AccessLog accessLog;

    int listenFd = -1;
    uint16_t port = 0;
    size_t connectionLimit = 0;

    std::vector<std::unique_ptr<EventLoop>> loops;
    std::vector<std::thread> workers;
    std::mutex stopMutex;
    bool serving = false;
    bool stopped = false;
    std::atomic<bool> stopRequested { false };

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<Job> jobs;
    bool workersStopping = false;

    std::atomic<size_t> openConnections { 0 };
    std::atomic<size_t> reservedBodyBytes { 0 };

    ~Impl();

    Engine::Result<void> Listen();
    void Work();
    void Dispatch(Job job);
    bool ReserveBody(size_t bytes);
    void ReleaseBody(size_t bytes) { reservedBodyBytes -= bytes; }
};

// One event thread: its poll, its connections and its mailbox. The first one also accepts and
// deals the new connections out to all of them in turn.
struct HttpServer::Impl::EventLoop {
    Impl& server;
    size_t index;
    int epollFd = -1;
    std::shared_ptr<HttpMailbox> mailbox = std::make_shared<HttpMailbox>();
    std::thread thread;
    // The number of connections, read by the accepting thread when it looks for room.
    std::atomic<size_t> size { 0 };
    std::atomic<bool> shedRequested { false };

    // Owned by the loop's thread.
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections;
    uint64_t nextId = FIRST_CONNECTION_ID;
    Clock::time_point nextSweep = Clock::time_point::max();
    bool acceptPaused = false;
    Clock::time_point acceptResume;
    size_t nextLoop = 0;
    bool shuttingDown = false;
    Clock::time_point shutdownDeadline;
    // Connections with pipelined requests left over from their last turn.
    std::vector<uint64_t> resume;
    std::vector<HttpMailbox::Arrival> arrivals;
    std::vector<HttpMailbox::Reply> replies;
    std::string cachedDate;
    std::time_t cachedDateSecond = 0;

    EventLoop(Impl& server, size_t index)
        : server(server), index(index) { }
    ~EventLoop()
    {
        if (epollFd >= 0)
            close(epollFd);
    }

    Engine::Result<void> Open();
    void Run();

    void Accept(Clock::time_point now);
    void PauseAccepting(Clock::time_point now);
    void Adopt(HttpMailbox::Arrival arrival, Clock::time_point now);
    size_t Evict(size_t wanted);
    void OnEvent(uint64_t id, uint32_t events, Clock::time_point now);
    bool Receive(Connection& connection, Clock::time_point now);
    bool Pump(Connection& connection, Clock::time_point now);
    Progress TryDispatch(Connection& connection, Clock::time_point now);
    void Respond(Connection& connection, HttpResponse response, Clock::time_point now);
    void RespondError(Connection& connection, int status, const std::string& message, Clock::time_point now);
    bool Flush(Connection& connection, Clock::time_point now);
    void UpdateInterest(Connection& connection);
    void SetDeadline(Connection& connection, Clock::time_point deadline);
    void BeginRequest(Connection& connection, Clock::time_point now);
    void Close(Connection& connection);
    void TakeMail(Clock::time_point now);
    void Resume(Clock::time_point now);
    void Sweep(Clock::time_point now);
    void BeginShutdown(Clock::time_point now);
    void AppendResponse(std::string& text, const HttpResponse& response, bool closing, bool headOnly);
};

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
        failure = std::strerror(errno);
        close(fd);
    }
    freeaddrinfo(addresses);
    if (listenFd < 0)
        return Engine::MakeError("cannot listen on " + options.host + ":" + serviceName + ": " + failure);

    sockaddr_storage bound {};
    socklen_t length = sizeof bound;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);

    connectionLimit = ConnectionLimit(options.maxConnections);
    int count = options.eventThreads;
    if (count <= 0)
        count = std::clamp(int(std::thread::hardware_concurrency()), 1, MAX_AUTOMATIC_EVENT_THREADS);
    for (int i = 0; i < count; ++i) {
        loops.push_back(std::make_unique<EventLoop>(*this, size_t(i)));
        KELVARA_TRY_VOID(loops.back()->Open());
    }
    return {};
}

bool HttpServer::Impl::ReserveBody(size_t bytes)
{
    size_t current = reservedBodyBytes.load();
    do {
        if (bytes > options.maxBufferedBodyBytes - std::min(current, options.maxBufferedBodyBytes))
            return false;
    } while (!reservedBodyBytes.compare_exchange_weak(current, current + bytes));
    return true;
}

void HttpServer::Impl::Dispatch(Job job)
{
    {
        std::lock_guard lock(jobMutex);
        jobs.push_back(std::move(job));
    }
    jobReady.notify_one();
}

void HttpServer::Impl::Work()
{
    while (true) {
        Job job;
        {
            std::unique_lock lock(jobMutex);
            jobReady.wait(lock, [this] { return workersStopping || !jobs.empty(); });
            if (workersStopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        try {
            service.handle(job.request, job.respond);
        } catch (const std::exception& exception) {
            job.respond(ErrorResponse(500, std::string("Internal error: ") + exception.what()));
        } catch (...) {
            job.respond(ErrorResponse(500, "Internal error."));
        }
    }
}

Engine::Result<void> HttpServer::Impl::EventLoop::Open()
{
    epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (epollFd < 0 || mailbox->WakeFd() < 0)
        return Engine::MakeError(std::string("cannot create the event loop: ") + std::strerror(errno));
    epoll_event event {};
    event.events = EPOLLIN;
    event.data.u64 = WAKE_TAG;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, mailbox->WakeFd(), &event);
    if (index == 0) {
        event.data.u64 = LISTEN_TAG;
        epoll_ctl(epollFd, EPOLL_CTL_ADD, server.listenFd, &event);
    }
    return {};
}

void HttpServer::Impl::EventLoop::Run()
{
    epoll_event events[128];
    while (true) {
        Clock::time_point now = Clock::now();
        Clock::time_point wakeAt = nextSweep;
        if (acceptPaused)
            wakeAt = std::min(wakeAt, acceptResume);
        if (shuttingDown)
            wakeAt = std::min(wakeAt, shutdownDeadline);
        int timeout = -1;
        if (!resume.empty()) {
            timeout = 0;
        } else if (wakeAt != Clock::time_point::max()) {
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now) + std::chrono::milliseconds(1);
            timeout = int(std::clamp<int64_t>(wait.count(), 0, 60000));
        }
        int count = epoll_wait(epollFd, events, 128, timeout);
        if (count < 0 && errno != EINTR)
            break;
        now = Clock::now();
        bool woken = false;
        for (int i = 0; i < count; ++i) {
            uint64_t tag = events[i].data.u64;
            if (tag == LISTEN_TAG) {
                Accept(now);
            } else if (tag == WAKE_TAG) {
                mailbox->ClearWake();
                woken = true;
            } else {
                OnEvent(tag, events[i].events, now);
            }
        }
        if (woken)
            TakeMail(now);
        Resume(now);
        if (server.stopRequested && !shuttingDown)
            BeginShutdown(now);
        if (shedRequested.exchange(false))
            Evict(std::max<size_t>(1, connections.size() / 16));
        if (acceptPaused && now >= acceptResume && server.listenFd >= 0) {
            acceptPaused = false;
            epoll_event event {};
            event.events = EPOLLIN;
            event.data.u64 = LISTEN_TAG;
            epoll_ctl(epollFd, EPOLL_CTL_MOD, server.listenFd, &event);
        }
        if (now >= nextSweep)
            Sweep(now);
        if (shuttingDown && (connections.empty() || now >= shutdownDeadline))
            break;
    }
    while (!connections.empty())
        Close(*connections.begin()->second);
}

void HttpServer::Impl::EventLoop::PauseAccepting(Clock::time_point now)
{
    // Out of descriptors: every loop sheds some of its waiting connections, and the listener
    // rests for a moment instead of spinning on it.
    acceptPaused = true;
    acceptResume = now + ACCEPT_PAUSE;
    epoll_event event {};
    event.data.u64 = LISTEN_TAG;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, server.listenFd, &event);
    for (auto& loop : server.loops) {
        loop->shedRequested = true;
        loop->mailbox->Wake();
    }
}

void HttpServer::Impl::EventLoop::Accept(Clock::time_point now)
{
    for (int accepted = 0; accepted < ACCEPT_BURST && server.listenFd >= 0; ++accepted) {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        int fd = accept4(server.listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting(now);
            return;
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        HttpMailbox::Arrival arrival { fd, FormatAddress(address), false };
        EventLoop* target = nullptr;
        if (server.openConnections.fetch_add(1) + 1 > server.connectionLimit) {
            // The fullest loop most likely holds a connection that can give way.
            arrival.makeRoom = true;
            for (auto& loop : server.loops) {
                if (!target || loop->size > target->size)
                    target = loop.get();
            }
        } else {
            target = server.loops[nextLoop++ % server.loops.size()].get();
        }
        if (target == this)
            Adopt(std::move(arrival), now);
        else
            target->mailbox->Post(std::move(arrival));
    }
}

void HttpServer::Impl::EventLoop::Adopt(HttpMailbox::Arrival arrival, Clock::time_point now)
{
    auto refuse = [&] {
        close(arrival.fd);
        --server.openConnections;
    };
    if (shuttingDown)
        return refuse();
    if (arrival.makeRoom && Evict(1) == 0) {
        std::string busy;
        AppendResponse(busy, ErrorResponse(503, "Too many open connections."), true, false);
        [[maybe_unused]] ssize_t sent = send(arrival.fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return refuse();
    }
    auto connection = std::make_unique<Connection>();
    connection->id = nextId++;
    connection->fd = arrival.fd;
    connection->remoteAddress = std::move(arrival.remoteAddress);
    epoll_event event {};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.u64 = connection->id;
    if (epoll_ctl(epollFd, EPOLL_CTL_ADD, connection->fd, &event) != 0)
        return refuse();
    connection->events = event.events;
    connection->idleSince = now;
    SetDeadline(*connection, now + server.options.idleTimeout);
    connections.emplace(connection->id, std::move(connection));
    ++size;
}

// Closes up to `wanted` connections that wait for a request (idle ones and ones whose head is
// still arriving), those that waited longest first. Connections with a request under way stay.
size_t HttpServer::Impl::EventLoop::Evict(size_t wanted)
{
    std::vector<std::pair<Clock::time_point, uint64_t>> waiting;
    for (auto& [id, connection] : connections) {
        if (connection->state == ConnectionState::Reading && !connection->headParsed && connection->output.empty())
            waiting.emplace_back(connection->requestStarted ? connection->requestStart : connection->idleSince, id);
    }
    size_t count = std::min(wanted, waiting.size());
    if (count == 0)
        return 0;
    std::nth_element(waiting.begin(), waiting.begin() + ptrdiff_t(count - 1), waiting.end());
    for (size_t i = 0; i < count; ++i)
        Close(*connections.at(waiting[i].second));
    return count;
}

void HttpServer::Impl::EventLoop::OnEvent(uint64_t id, uint32_t events, Clock::time_point now)
{
    auto found = connections.find(id);
    if (found == connections.end())
        return;
    Connection& connection = *found->second;
    if (events & (EPOLLERR | EPOLLHUP)) {
        if (connection.state == ConnectionState::Processing) {
            connection.abandoned = true;
            epoll_ctl(epollFd, EPOLL_CTL_DEL, connection.fd, nullptr);
            connection.events = 0;
            return;
        }
        Close(connection);
        return;
    }
    if (events & EPOLLOUT) {
        if (!Flush(connection, now))
            return;
        if (connection.state == ConnectionState::Reading && !connection.input.empty() && !Pump(connection, now))
            return;
    }
    if (events & (EPOLLIN | EPOLLRDHUP))
        Receive(connection, now);
}

bool HttpServer::Impl::EventLoop::Receive(Connection& connection, Clock::time_point now)
{
    // A bounded number of reads per wake-up keeps one fast sender from starving the others;
    // the level-triggered poll comes back for the rest.
    char buffer[64 * 1024];
    for (int round = 0; round < 16; ++round) {
        if (connection.state != ConnectionState::Reading && connection.state != ConnectionState::Draining)
            return true;
        ssize_t received = recv(connection.fd, buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            Close(connection);
            return false;
        }
        if (received == 0) {
            Close(connection);
            return false;
        }
        if (connection.state == ConnectionState::Draining)
            continue;
        connection.input.append(buffer, size_t(received));
        if (!connection.requestStarted)
            BeginRequest(connection, now);
        if (!Pump(connection, now))
            return false;
        // A short read emptied the socket; asking again would only hear that it is empty.
        if (size_t(received) < sizeof buffer)
            return true;
    }
    return true;
}

void HttpServer::Impl::EventLoop::BeginRequest(Connection& connection, Clock::time_point now)
{
    connection.requestStarted = true;
    connection.requestStart = now;
    SetDeadline(connection, now + std::min(server.options.headTimeout, server.options.requestTimeout));
}

// Serves the requests that the connection's input holds, one after the other, as far as they
// can be answered now.
bool HttpServer::Impl::EventLoop::Pump(Connection& connection, Clock::time_point now)
{
    for (int served = 0; served < PIPELINE_BURST; ++served) {
        if (connection.state != ConnectionState::Reading)
            return true;
        switch (TryDispatch(connection, now)) {
        case Progress::NeedMore:
            return true;
        case Progress::Closed:
            return false;
        case Progress::Dispatched:
            break;
        }
        if (connection.state == ConnectionState::Writing && !Flush(connection, now))
            return false;
    }
    if (connection.state == ConnectionState::Reading && !connection.input.empty())
        resume.push_back(connection.id);
    return true;
}

// Moves a reading connection forward with what its input holds: parses the head, checks the
// body size, and answers a complete request at once or hands it to the workers.
Progress HttpServer::Impl::EventLoop::TryDispatch(Connection& connection, Clock::time_point now)
{
    const HttpServerOptions& options = server.options;
    if (!connection.headParsed) {
        if (connection.input.empty())
            return Progress::NeedMore;
        HttpHead head = HttpRequestParser::Parse(connection.input, options.maxHeadBytes);
        if (head.outcome == HttpHead::Outcome::Incomplete)
            return Progress::NeedMore;
        if (head.outcome == HttpHead::Outcome::Invalid) {
            RespondError(connection, head.errorStatus, head.errorMessage, now);
            return Progress::Dispatched;
        }
        connection.input.erase(0, head.headLength);
        connection.headParsed = true;
        connection.request = std::move(head.request);
        connection.request.remoteAddress = connection.remoteAddress;
        connection.method = connection.request.method;
        connection.target = connection.request.target;
        connection.keepAlive = connection.request.keepAlive;
        connection.contentLength = head.contentLength;
        SetDeadline(connection, connection.requestStart + options.requestTimeout);
        if (head.contentLength > options.maxBodyBytes) {
            RespondError(connection, 413, "The request body is larger than " + std::to_string(options.maxBodyBytes) + " bytes.", now);
            return Progress::Dispatched;
        }
        if (!server.ReserveBody(head.contentLength)) {
            RespondError(connection, 503, "Too many large requests at once; try again later.", now);
            return Progress::Dispatched;
        }
        connection.reservedBodyBytes = head.contentLength;
        if (head.expectsContinue && connection.request.versionMinor == 1 && connection.input.size() < head.contentLength) {
            connection.output += "HTTP/1.1 100 Continue\r\n\r\n";
            if (!Flush(connection, now))
                return Progress::Closed;
        }
    }
    if (connection.input.size() < connection.contentLength)
        return Progress::NeedMore;

    if (connection.input.size() == connection.contentLength) {
        connection.request.body = std::move(connection.input);
        connection.input = std::string();
    } else {
        connection.request.body = connection.input.substr(0, connection.contentLength);
        connection.input.erase(0, connection.contentLength);
    }
    connection.state = ConnectionState::Processing;
    connection.deadline = Clock::time_point::max();
    if (server.service.answerAtOnce) {
        std::optional<HttpResponse> answer;
        try {
            answer = server.service.answerAtOnce(connection.request);
        } catch (const std::exception& exception) {
            answer = ErrorResponse(500, std::string("Internal error: ") + exception.what());
        } catch (...) {
            answer = ErrorResponse(500, "Internal error.");
        }
        if (answer) {
            Respond(connection, std::move(*answer), now);
            return Progress::Dispatched;
        }
    }
    UpdateInterest(connection);
    server.Dispatch({ std::move(connection.request), HttpResponder(mailbox, connection.id) });
    return Progress::Dispatched;
}

void HttpServer::Impl::EventLoop::RespondError(Connection& connection, int status, const std::string& message, Clock::time_point now)
{
    if (!connection.requestStarted) {
        connection.requestStarted = true;
        connection.requestStart = now;
    }
    Respond(connection, ErrorResponse(status, message), now);
}

// Queues the response for writing; the caller flushes it.
void HttpServer::Impl::EventLoop::Respond(Connection& connection, HttpResponse response, Clock::time_point now)
{
    server.ReleaseBody(connection.reservedBodyBytes);
    connection.reservedBodyBytes = 0;
    bool closing = response.closeConnection || !connection.headParsed || !connection.keepAlive || shuttingDown;
    AppendResponse(connection.output, response, closing, connection.method == "HEAD");
    connection.closeAfterWrite = closing;

    if (server.accessLog) {
        HttpAccessEntry entry;
        entry.remoteAddress = connection.remoteAddress;
        entry.method = connection.headParsed ? connection.method : "-";
        entry.target = connection.headParsed ? connection.target : "-";
        entry.status = response.status;
        entry.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - connection.requestStart);
        try {
            server.accessLog(entry);
        } catch (...) {
            // A failing log must not take the connection down with it.
        }
    }

    connection.headParsed = false;
    connection.requestStarted = false;
    connection.contentLength = 0;
    connection.request = HttpRequest();
    connection.method.clear();
    connection.target.clear();
    connection.state = ConnectionState::Writing;
    SetDeadline(connection, now + server.options.writeTimeout);
}

void HttpServer::Impl::EventLoop::AppendResponse(std::string& text, const HttpResponse& response, bool closing, bool headOnly)
{
    bool withoutBody = response.status == 204 || response.status == 304;
    text.reserve(text.size() + response.body.size() + 256);
    text += "HTTP/1.1 ";
    text += std::to_string(response.status);
    text += ' ';
    text += ReasonPhrase(response.status);
    text += "\r\n";
    for (const auto& [name, value] : response.headers) {
        AppendWithoutLineBreaks(text, name);
        text += ": ";
        AppendWithoutLineBreaks(text, value);
        text += "\r\n";
    }
    if (!withoutBody) {
        text += "Content-Length: ";
        text += std::to_string(response.body.size());
        text += "\r\n";
    }
    std::time_t second = std::time(nullptr);
    if (second != cachedDateSecond) {
        cachedDateSecond = second;
        cachedDate = HttpDate();
    }
    text += "Date: ";
    text += cachedDate;
    text += closing ? "\r\nConnection: close\r\n\r\n" : "\r\nConnection: keep-alive\r\n\r\n";
    if (!withoutBody && !headOnly)
        text += response.body;
}

// Writes what the output holds. Once a response is out, the connection waits for its next
// request (which the caller serves when it is already buffered) or shuts its write side.
bool HttpServer::Impl::EventLoop::Flush(Connection& connection, Clock::time_point now)
{
    while (connection.outputOffset < connection.output.size()) {
        ssize_t sent = send(connection.fd, connection.output.data() + connection.outputOffset,
            connection.output.size() - connection.outputOffset, MSG_NOSIGNAL);
        if (sent > 0) {
            connection.outputOffset += size_t(sent);
            if (connection.state == ConnectionState::Writing)
                SetDeadline(connection, now + server.options.writeTimeout);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            UpdateInterest(connection);
            return true;
        }
        Close(connection);
        return false;
    }
    connection.output.clear();
    connection.outputOffset = 0;
    if (connection.state != ConnectionState::Writing) {
        UpdateInterest(connection);
        return true;
    }
    if (connection.closeAfterWrite && shuttingDown) {
        Close(connection);
        return false;
    }
    if (connection.closeAfterWrite) {
        shutdown(connection.fd, SHUT_WR);
        connection.state = ConnectionState::Draining;
        connection.input.clear();
        SetDeadline(connection, now + LINGER_TIME);
        UpdateInterest(connection);
        return true;
    }
    connection.state = ConnectionState::Reading;
    UpdateInterest(connection);
    if (connection.input.empty()) {
        connection.idleSince = now;
        SetDeadline(connection, now + server.options.idleTimeout);
    } else {
        // A pipelined request already waits in the buffer.
        BeginRequest(connection, now);
    }
    return true;
}

void HttpServer::Impl::EventLoop::UpdateInterest(Connection& connection)
{
    if (connection.abandoned)
        return;
    uint32_t wanted = 0;
    if (connection.state == ConnectionState::Reading || connection.state == ConnectionState::Draining)
        wanted |= EPOLLIN | EPOLLRDHUP;
    if (connection.outputOffset < connection.output.size())
        wanted |= EPOLLOUT;
    if (wanted == connection.events)
        return;
    epoll_event event {};
    event.events = wanted;
    event.data.u64 = connection.id;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, connection.fd, &event);
    connection.events = wanted;
}

void HttpServer::Impl::EventLoop::SetDeadline(Connection& connection, Clock::time_point deadline)
{
    connection.deadline = deadline;
    nextSweep = std::min(nextSweep, deadline);
}

void HttpServer::Impl::EventLoop::Close(Connection& connection)
{
    server.ReleaseBody(connection.reservedBodyBytes);
    if (!connection.abandoned)
        epoll_ctl(epollFd, EPOLL_CTL_DEL, connection.fd, nullptr);
    close(connection.fd);
    --server.openConnections;
    --size;
    uint64_t id = connection.id;
    connections.erase(id);
}

void HttpServer::Impl::EventLoop::TakeMail(Clock::time_point now)
{
    mailbox->TakeAll(arrivals, replies);
    for (auto& arrival : arrivals)
        Adopt(std::move(arrival), now);
    arrivals.clear();
    for (auto& reply : replies) {
        auto found = connections.find(reply.connectionId);
        if (found == connections.end())
            continue;
        Connection& connection = *found->second;
        if (connection.state != ConnectionState::Processing)
            continue;
        if (connection.abandoned) {
            Close(connection);
            continue;
        }
        Respond(connection, std::move(reply.response), now);
        if (Flush(connection, now) && connection.state == ConnectionState::Reading)
            Pump(connection, now);
    }
    replies.clear();
}

void HttpServer::Impl::EventLoop::Resume(Clock::time_point now)
{
    if (resume.empty())
        return;
    std::vector<uint64_t> waiting;
    waiting.swap(resume);
    for (uint64_t id : waiting) {
        auto found = connections.find(id);
        if (found != connections.end() && found->second->state == ConnectionState::Reading)
            Pump(*found->second, now);
    }
}

void HttpServer::Impl::EventLoop::Sweep(Clock::time_point now)
{
    nextSweep = Clock::time_point::max();
    std::vector<uint64_t> expired;
    for (auto& [id, connection] : connections) {
        if (connection->state == ConnectionState::Processing)
            continue;
        if (connection->deadline <= now)
            expired.push_back(id);
        else
            nextSweep = std::min(nextSweep, connection->deadline);
    }
    for (uint64_t id : expired) {
        auto found = connections.find(id);
        if (found == connections.end())
            continue;
        Connection& connection = *found->second;
        if (connection.state == ConnectionState::Reading && connection.requestStarted) {
            RespondError(connection, 408, "The request took too long to arrive.", now);
            Flush(connection, now);
        } else {
            Close(connection);
        }
    }
    if (nextSweep != Clock::time_point::max())
        nextSweep = std::max(nextSweep, now + SWEEP_GRANULARITY);
}

void HttpServer::Impl::EventLoop::BeginShutdown(Clock::time_point now)
{
    shuttingDown = true;
    shutdownDeadline = now + SHUTDOWN_GRACE;
    if (index == 0 && server.listenFd >= 0) {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, server.listenFd, nullptr);
        close(server.listenFd);
        server.listenFd = -1;
    }
    std::vector<uint64_t> idle;
    for (auto& [id, connection] : connections) {
        if (connection->state == ConnectionState::Reading || connection->state == ConnectionState::Draining)
            idle.push_back(id);
        else
            connection->closeAfterWrite = true;
    }
    for (uint64_t id : idle)
        Close(*connections.at(id));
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
    if (impl->options.transport == HttpTransport::Microhttpd)
        impl->library = KELVARA_TRY(MicrohttpdServer::Listen(impl->options));
    else
        KELVARA_TRY_VOID(impl->Listen());
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

void HttpServer::Serve(Handler handler, AccessLog accessLog)
{
    HttpService service;
    service.handle = [handler = std::move(handler)](const HttpRequest& request, HttpResponder respond) { respond(handler(request)); };
    Serve(std::move(service), std::move(accessLog));
}

void HttpServer::Serve(HttpService service, AccessLog accessLog)
{
    Impl* state = impl.get();
    if (state->library)
        return state->library->Serve(std::move(service), std::move(accessLog));
    std::lock_guard lock(state->stopMutex);
    if (state->stopped || state->serving)
        return;
    state->serving = true;
    state->service = std::move(service);
    state->accessLog = std::move(accessLog);
    for (int i = 0; i < std::max(1, state->options.workerThreads); ++i) {
        state->workers.emplace_back([state, i] {
            Engine::SetThreadName("http-worker-" + std::to_string(i));
            state->Work();
        });
    }
    for (auto& loop : state->loops) {
        loop->thread = std::thread([loop = loop.get()] {
            Engine::SetThreadName("http-event-" + std::to_string(loop->index));
            loop->Run();
        });
    }
}

HttpServer::~HttpServer()
{
    Stop();
}

uint16_t HttpServer::Port() const
{
    if (impl->library)
        return impl->library->Port();
    return impl->port;
}

void HttpServer::Stop()
{
    if (impl->library)
        return impl->library->Stop();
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
    for (auto& loop : impl->loops)
        loop->mailbox->Wake();
    for (auto& loop : impl->loops)
        loop->thread.join();
    {
        std::lock_guard jobsLock(impl->jobMutex);
        impl->workersStopping = true;
    }
    impl->jobReady.notify_all();
    for (auto& worker : impl->workers)
        worker.join();
    for (auto& loop : impl->loops)
        loop->mailbox->Close();
}

}
