#include "server/HttpServer.h"

#include "server/HttpRequestParser.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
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

enum class ConnectionState {
    // Waiting for (the rest of) a request.
    Reading,
    // A worker runs the handler; nothing is read meanwhile.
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
    std::string output;
    size_t outputOffset = 0;
    bool closeAfterWrite = false;
    // The peer went away while its request was processed; close once the worker is done.
    bool abandoned = false;
    Clock::time_point deadline = Clock::time_point::max();
    uint32_t events = 0;
};

struct Job {
    uint64_t connectionId;
    HttpRequest request;
};

struct Completion {
    uint64_t connectionId;
    HttpResponse response;
};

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
    std::tm parts { };
    gmtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

std::string StripLineBreaks(std::string text)
{
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

HttpResponse ErrorResponse(int status, const std::string& message)
{
    auto response = HttpResponse::Json(status, nlohmann::json { { "error", message } }.dump());
    response.closeConnection = true;
    return response;
}

}

struct HttpServer::Impl {
    HttpServerOptions options;
    Handler handler;
    AccessLog accessLog;

    int listenFd = -1;
    int epollFd = -1;
    int wakeFd = -1;
    uint16_t port = 0;

    std::thread loopThread;
    std::vector<std::thread> workers;
    std::mutex stopMutex;
    bool stopped = false;
    std::atomic<bool> stopRequested { false };

    std::mutex jobMutex;
    std::condition_variable jobReady;
    std::deque<Job> jobs;
    bool workersStopping = false;

    std::mutex completionMutex;
    std::deque<Completion> completions;

    // Owned by the loop thread.
    std::unordered_map<uint64_t, std::unique_ptr<Connection>> connections;
    uint64_t nextId = FIRST_CONNECTION_ID;
    size_t reservedBodyBytes = 0;
    Clock::time_point nextSweep = Clock::time_point::max();
    bool acceptPaused = false;
    Clock::time_point acceptResume;
    bool shuttingDown = false;
    Clock::time_point shutdownDeadline;
    std::string cachedDate;
    std::time_t cachedDateSecond = 0;

    ~Impl()
    {
        for (int fd : { listenFd, epollFd, wakeFd }) {
            if (fd >= 0)
                close(fd);
        }
    }

    Engine::Result<void> Listen();
    void Run();
    void Work();
    void Wake();

    void Accept(Clock::time_point now);
    void PauseAccepting(Clock::time_point now);
    void OnEvent(uint64_t id, uint32_t events, Clock::time_point now);
    bool OnReadable(Connection& connection, Clock::time_point now);
    bool Advance(Connection& connection, Clock::time_point now);
    bool Respond(Connection& connection, HttpResponse response, Clock::time_point now);
    bool RespondError(Connection& connection, int status, const std::string& message, Clock::time_point now);
    bool Flush(Connection& connection, Clock::time_point now);
    void UpdateInterest(Connection& connection);
    void SetDeadline(Connection& connection, Clock::time_point deadline);
    void Close(Connection& connection);
    void DrainCompletions(Clock::time_point now);
    void Sweep(Clock::time_point now);
    void BeginShutdown(Clock::time_point now);
    std::string Serialize(const HttpResponse& response, bool closing, bool headOnly = false);
};

Engine::Result<void> HttpServer::Impl::Listen()
{
    addrinfo hints { };
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    std::string service = std::to_string(options.port);
    int status = getaddrinfo(options.host.c_str(), service.c_str(), &hints, &addresses);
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
        if (bind(fd, address->ai_addr, address->ai_addrlen) == 0 && listen(fd, 512) == 0) {
            listenFd = fd;
            break;
        }
        failure = std::strerror(errno);
        close(fd);
    }
    freeaddrinfo(addresses);
    if (listenFd < 0)
        return Engine::MakeError("cannot listen on " + options.host + ":" + service + ": " + failure);

    sockaddr_storage bound { };
    socklen_t length = sizeof bound;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&bound), &length);
    port = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(bound).sin6_port
                                             : reinterpret_cast<sockaddr_in&>(bound).sin_port);

    epollFd = epoll_create1(EPOLL_CLOEXEC);
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epollFd < 0 || wakeFd < 0)
        return Engine::MakeError(std::string("cannot create the event loop: ") + std::strerror(errno));
    epoll_event event { };
    event.events = EPOLLIN;
    event.data.u64 = LISTEN_TAG;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &event);
    event.data.u64 = WAKE_TAG;
    epoll_ctl(epollFd, EPOLL_CTL_ADD, wakeFd, &event);
    return { };
}

void HttpServer::Impl::Wake()
{
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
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
        HttpResponse response;
        try {
            response = handler(job.request);
        } catch (const std::exception& exception) {
            response = ErrorResponse(500, std::string("Internal error: ") + exception.what());
        } catch (...) {
            response = ErrorResponse(500, "Internal error.");
        }
        {
            std::lock_guard lock(completionMutex);
            completions.push_back({ job.connectionId, std::move(response) });
        }
        Wake();
    }
}

void HttpServer::Impl::Run()
{
    epoll_event events[64];
    while (true) {
        Clock::time_point now = Clock::now();
        Clock::time_point wakeAt = nextSweep;
        if (acceptPaused)
            wakeAt = std::min(wakeAt, acceptResume);
        if (shuttingDown)
            wakeAt = std::min(wakeAt, shutdownDeadline);
        int timeout = -1;
        if (wakeAt != Clock::time_point::max()) {
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now) + std::chrono::milliseconds(1);
            timeout = int(std::clamp<int64_t>(wait.count(), 0, 60000));
        }
        int count = epoll_wait(epollFd, events, 64, timeout);
        if (count < 0 && errno != EINTR)
            break;
        now = Clock::now();
        for (int i = 0; i < count; ++i) {
            uint64_t tag = events[i].data.u64;
            if (tag == LISTEN_TAG) {
                Accept(now);
            } else if (tag == WAKE_TAG) {
                uint64_t value;
                [[maybe_unused]] ssize_t got = read(wakeFd, &value, sizeof value);
            } else {
                OnEvent(tag, events[i].events, now);
            }
        }
        DrainCompletions(now);
        if (stopRequested && !shuttingDown)
            BeginShutdown(now);
        if (acceptPaused && now >= acceptResume && listenFd >= 0) {
            acceptPaused = false;
            epoll_event event { };
            event.events = EPOLLIN;
            event.data.u64 = LISTEN_TAG;
            epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &event);
        }
        if (now >= nextSweep)
            Sweep(now);
        if (shuttingDown && (connections.empty() || now >= shutdownDeadline))
            break;
    }
    while (!connections.empty())
        Close(*connections.begin()->second);
}

void HttpServer::Impl::PauseAccepting(Clock::time_point now)
{
    // Out of descriptors: stop polling the listener for a moment instead of spinning on it.
    acceptPaused = true;
    acceptResume = now + ACCEPT_PAUSE;
    epoll_event event { };
    event.data.u64 = LISTEN_TAG;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &event);
}

void HttpServer::Impl::Accept(Clock::time_point now)
{
    while (listenFd >= 0) {
        sockaddr_storage address { };
        socklen_t length = sizeof address;
        int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting(now);
            return;
        }
        if (connections.size() >= options.maxConnections) {
            std::string busy = Serialize(ErrorResponse(503, "Too many open connections."), true);
            [[maybe_unused]] ssize_t sent = send(fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            close(fd);
            continue;
        }
        int yes = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        auto connection = std::make_unique<Connection>();
        connection->id = nextId++;
        connection->fd = fd;
        connection->remoteAddress = FormatAddress(address);
        epoll_event event { };
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.u64 = connection->id;
        if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &event) != 0) {
            close(fd);
            continue;
        }
        connection->events = event.events;
        SetDeadline(*connection, now + options.idleTimeout);
        connections.emplace(connection->id, std::move(connection));
    }
}

void HttpServer::Impl::OnEvent(uint64_t id, uint32_t events, Clock::time_point now)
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
    if ((events & EPOLLOUT) && !Flush(connection, now))
        return;
    if (events & (EPOLLIN | EPOLLRDHUP))
        OnReadable(connection, now);
}

bool HttpServer::Impl::OnReadable(Connection& connection, Clock::time_point now)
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
        if (!connection.requestStarted) {
            connection.requestStarted = true;
            connection.requestStart = Clock::now();
            SetDeadline(connection, now + options.requestTimeout);
        }
        if (!Advance(connection, now))
            return false;
    }
    return true;
}

// Moves a reading connection forward with what its input holds: parses the head, checks the
// body size, and hands a complete request to the workers.
bool HttpServer::Impl::Advance(Connection& connection, Clock::time_point now)
{
    if (!connection.headParsed) {
        if (connection.input.empty())
            return true;
        HttpHead head = HttpRequestParser::Parse(connection.input, options.maxHeadBytes);
        if (head.outcome == HttpHead::Outcome::Incomplete)
            return true;
        if (head.outcome == HttpHead::Outcome::Invalid)
            return RespondError(connection, head.errorStatus, head.errorMessage, now);
        connection.input.erase(0, head.headLength);
        connection.headParsed = true;
        connection.request = std::move(head.request);
        connection.request.remoteAddress = connection.remoteAddress;
        connection.method = connection.request.method;
        connection.target = connection.request.target;
        connection.keepAlive = connection.request.keepAlive;
        connection.contentLength = head.contentLength;
        if (head.contentLength > options.maxBodyBytes)
            return RespondError(connection, 413, "The request body is larger than " + std::to_string(options.maxBodyBytes) + " bytes.", now);
        if (head.contentLength > options.maxBufferedBodyBytes - std::min(reservedBodyBytes, options.maxBufferedBodyBytes))
            return RespondError(connection, 503, "Too many large requests at once; try again later.", now);
        connection.reservedBodyBytes = head.contentLength;
        reservedBodyBytes += head.contentLength;
        if (head.expectsContinue && connection.request.versionMinor == 1 && connection.input.size() < head.contentLength) {
            connection.output += "HTTP/1.1 100 Continue\r\n\r\n";
            if (!Flush(connection, now))
                return false;
        }
    }
    if (connection.input.size() < connection.contentLength)
        return true;

    if (connection.input.size() == connection.contentLength) {
        connection.request.body = std::move(connection.input);
        connection.input = std::string();
    } else {
        connection.request.body = connection.input.substr(0, connection.contentLength);
        connection.input.erase(0, connection.contentLength);
    }
    connection.state = ConnectionState::Processing;
    connection.deadline = Clock::time_point::max();
    UpdateInterest(connection);
    {
        std::lock_guard lock(jobMutex);
        jobs.push_back({ connection.id, std::move(connection.request) });
    }
    jobReady.notify_one();
    return true;
}

bool HttpServer::Impl::RespondError(Connection& connection, int status, const std::string& message, Clock::time_point now)
{
    if (!connection.requestStarted) {
        connection.requestStarted = true;
        connection.requestStart = Clock::now();
    }
    return Respond(connection, ErrorResponse(status, message), now);
}

bool HttpServer::Impl::Respond(Connection& connection, HttpResponse response, Clock::time_point now)
{
    reservedBodyBytes -= connection.reservedBodyBytes;
    connection.reservedBodyBytes = 0;
    bool closing = response.closeConnection || !connection.headParsed || !connection.keepAlive || shuttingDown;
    connection.output += Serialize(response, closing, connection.method == "HEAD");
    connection.closeAfterWrite = closing;

    if (accessLog) {
        HttpAccessEntry entry;
        entry.remoteAddress = connection.remoteAddress;
        entry.method = connection.headParsed ? connection.method : "-";
        entry.target = connection.headParsed ? connection.target : "-";
        entry.status = response.status;
        entry.duration = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - connection.requestStart);
        try {
            accessLog(entry);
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
    SetDeadline(connection, now + options.writeTimeout);
    return Flush(connection, now);
}

std::string HttpServer::Impl::Serialize(const HttpResponse& response, bool closing, bool headOnly)
{
    bool withoutBody = response.status == 204 || response.status == 304;
    std::string text;
    text.reserve(response.body.size() + 256);
    text += "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonPhrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers)
        text += StripLineBreaks(name) + ": " + StripLineBreaks(value) + "\r\n";
    if (!withoutBody)
        text += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    std::time_t second = std::time(nullptr);
    if (second != cachedDateSecond) {
        cachedDateSecond = second;
        cachedDate = HttpDate();
    }
    text += "Date: " + cachedDate + "\r\n";
    text += closing ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    if (!withoutBody && !headOnly)
        text += response.body;
    return text;
}

bool HttpServer::Impl::Flush(Connection& connection, Clock::time_point now)
{
    while (connection.outputOffset < connection.output.size()) {
        ssize_t sent = send(connection.fd, connection.output.data() + connection.outputOffset,
            connection.output.size() - connection.outputOffset, MSG_NOSIGNAL);
        if (sent > 0) {
            connection.outputOffset += size_t(sent);
            if (connection.state == ConnectionState::Writing)
                SetDeadline(connection, now + options.writeTimeout);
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
        SetDeadline(connection, now + options.idleTimeout);
        return true;
    }
    // A pipelined request already waits in the buffer.
    connection.requestStarted = true;
    connection.requestStart = Clock::now();
    SetDeadline(connection, now + options.requestTimeout);
    return Advance(connection, now);
}

void HttpServer::Impl::UpdateInterest(Connection& connection)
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
    epoll_event event { };
    event.events = wanted;
    event.data.u64 = connection.id;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, connection.fd, &event);
    connection.events = wanted;
}

void HttpServer::Impl::SetDeadline(Connection& connection, Clock::time_point deadline)
{
    connection.deadline = deadline;
    nextSweep = std::min(nextSweep, deadline);
}

void HttpServer::Impl::Close(Connection& connection)
{
    reservedBodyBytes -= connection.reservedBodyBytes;
    if (!connection.abandoned)
        epoll_ctl(epollFd, EPOLL_CTL_DEL, connection.fd, nullptr);
    close(connection.fd);
    connections.erase(connection.id);
}

void HttpServer::Impl::DrainCompletions(Clock::time_point now)
{
    std::deque<Completion> ready;
    {
        std::lock_guard lock(completionMutex);
        ready.swap(completions);
    }
    for (auto& completion : ready) {
        auto found = connections.find(completion.connectionId);
        if (found == connections.end())
            continue;
        Connection& connection = *found->second;
        if (connection.abandoned) {
            Close(connection);
            continue;
        }
        Respond(connection, std::move(completion.response), now);
    }
}

void HttpServer::Impl::Sweep(Clock::time_point now)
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
        if (connection.state == ConnectionState::Reading && connection.requestStarted)
            RespondError(connection, 408, "The request took too long to arrive.", now);
        else
            Close(connection);
    }
}

void HttpServer::Impl::BeginShutdown(Clock::time_point now)
{
    shuttingDown = true;
    shutdownDeadline = now + SHUTDOWN_GRACE;
    if (listenFd >= 0) {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, listenFd, nullptr);
        close(listenFd);
        listenFd = -1;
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
    KELVARA_TRY_VOID(impl->Listen());
    return std::unique_ptr<HttpServer>(new HttpServer(std::move(impl)));
}

void HttpServer::Serve(Handler handler, AccessLog accessLog)
{
    Impl* state = impl.get();
    std::lock_guard lock(state->stopMutex);
    if (state->stopped || state->loopThread.joinable())
        return;
    state->handler = std::move(handler);
    state->accessLog = std::move(accessLog);
    for (int i = 0; i < std::max(1, state->options.workerThreads); ++i)
        state->workers.emplace_back([state] { state->Work(); });
    state->loopThread = std::thread([state] { state->Run(); });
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
    if (!impl->loopThread.joinable()) {
        // Listened but never served: only the socket to close.
        close(impl->listenFd);
        impl->listenFd = -1;
        return;
    }
    impl->stopRequested = true;
    impl->Wake();
    impl->loopThread.join();
    {
        std::lock_guard jobsLock(impl->jobMutex);
        impl->workersStopping = true;
    }
    impl->jobReady.notify_all();
    for (auto& worker : impl->workers)
        worker.join();
}

}
