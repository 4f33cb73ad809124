/*
 * Serves HTTP connections on epoll, one thread per loop, with each connection owned by a single
 * loop. Loop 0 accepts clients and spreads them over the loops through their mailboxes. Input then
 * runs through Receive, Pump and TryDispatch, which answers on the loop thread or posts the
 * request to the workers; a worker's reply comes back through the mailbox into Respond and Flush.
 * Connections are looked up by id, so an event or reply for one that has closed finds nothing. The
 * loops share the connection count, the body budget and the stop flag. Open comes before Start,
 * and Join before destruction.
 */
#include "server/HttpEventLoop.h"

#include "server/HttpRequestParser.h"

#include "engine/core/ThreadName.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Server {

namespace {

// These tags share epoll's 64-bit user data with the connection ids. Ids start at 2 and only count
// up, so an id is not taken for a tag, nor a new connection for a closed one whose descriptor
// number it got.
constexpr uint64_t LISTEN_TAG = 0;
constexpr uint64_t WAKE_TAG = 1;
constexpr uint64_t FIRST_CONNECTION_ID = 2;
// How long a closed-for-writing connection may stay in Draining before the sweep closes it.
constexpr auto LINGER_TIME = std::chrono::seconds(2);
// How long requests under way at shutdown may still take; Run closes whatever is left after that.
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
// After an answer, the loop polls without sleeping for this long while its clients send their
// next request that soon after an answer (QUICK_CLIENT): a thread that sleeps in the poll is
// woken tens of microseconds after the request lands, which a client that waits for each
// answer pays on every request. A server whose clients pause sleeps at once.
constexpr auto SPIN_TIME = std::chrono::microseconds(50);
constexpr auto QUICK_CLIENT = std::chrono::microseconds(200);

// Gives the numeric address without the port, and "?" for a family other than IPv4 and IPv6. The
// buffer has the IPv6 length, which also holds any IPv4 text.
std::string FormatAddress(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (address.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(address).sin_addr, text, sizeof text);
    else if (address.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, text, sizeof text);
    return text;
}

}

HttpEventLoop::HttpEventLoop(HttpServerShared& server, size_t index)
    : server(server), index(index), nextId(FIRST_CONNECTION_ID)
{
}

// Closes only the epoll descriptor. Join must have run before, because destroying a std::thread
// that is still joinable ends the process.
HttpEventLoop::~HttpEventLoop()
{
    if (epollFd >= 0)
        close(epollFd);
}

void HttpEventLoop::Start()
{
    thread = std::thread([this] {
        Engine::SetThreadName("http-event-" + std::to_string(index));
        Run();
    });
}

void HttpEventLoop::Join()
{
    if (thread.joinable())
        thread.join();
}

// Registers the wake descriptor in every loop but the listener in loop 0 alone, so Accept and the
// accept pause run on one thread.
Engine::Result<void> HttpEventLoop::Open()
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

// Each pass picks a timeout, polls, handles the events, and then does the mail, the resumed
// connections, shutdown, shedding and deadlines. It ends when the poll fails or shutdown
// completes.
void HttpEventLoop::Run()
{
    epoll_event events[128];
    while (true) {
        HttpClock::time_point now = HttpClock::now();
        // nextSweep may be earlier than the earliest deadline but, apart from the sweep
        // granularity, not later, so sleeping until it misses no timeout.
        HttpClock::time_point wakeAt = nextSweep;
        if (acceptPaused)
            wakeAt = std::min(wakeAt, acceptResume);
        if (shuttingDown)
            wakeAt = std::min(wakeAt, shutdownDeadline);
        int timeout = -1;
        // Requests left in a buffer raise no socket event, so the loop must not sleep while any
        // are listed.
        if (!resume.empty()) {
            timeout = 0;
        } else if (wakeAt != HttpClock::time_point::max()) {
            // The cast drops fractions of a millisecond, and the added one keeps the poll from
            // waking just before the deadline and spinning: 2.4 ms left becomes 2 + 1 = 3 ms. An
            // overdue time is clamped to 0, and a wait above a minute is simply computed anew on
            // the next pass.
            auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now) + std::chrono::milliseconds(1);
            timeout = int(std::clamp<int64_t>(wait.count(), 0, 60000));
        }
        int count = 0;
        // The spin ends SPIN_TIME after the last answer, not after this pass began, so a pass that
        // starts later than that polls once more without spinning. Events or an error found here
        // skip the sleeping poll below.
        if (timeout != 0 && quickClients) {
            HttpClock::time_point spinEnd = lastAnswer + SPIN_TIME;
            while (HttpClock::now() < spinEnd && (count = epoll_wait(epollFd, events, 128, 0)) == 0) {
            }
        }
        if (count == 0)
            count = epoll_wait(epollFd, events, 128, timeout);
        // An interrupted poll leaves count at -1: no event is handled, but the housekeeping below
        // still runs.
        if (count < 0 && errno != EINTR)
            break;
        now = HttpClock::now();
        bool woken = false;
        for (int i = 0; i < count; ++i) {
            uint64_t tag = events[i].data.u64;
            if (tag == LISTEN_TAG) {
                Accept(now);
            } else if (tag == WAKE_TAG) {
                // The signal is cleared before TakeMail empties the mailbox, so mail posted in
                // between wakes the loop again instead of lying unnoticed.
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
        // Sheds a sixteenth of this loop's connections and at least one: 160 give 10, and 5 give
        // 1. The exchange takes the request and resets it in one step, so one set by another
        // thread meanwhile is not lost.
        if (shedRequested.exchange(false))
            Evict(std::max<size_t>(1, connections.size() / 16));
        // Puts back the interest that PauseAccepting took away. A listener closed by shutdown is
        // left alone.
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
    // Whatever outlived the grace period is closed here, which also gives back its budget bytes
    // and its place in the connection count. Close erases the entry, so the loop starts from the
    // beginning each time.
    while (!connections.empty())
        Close(*connections.begin()->second);
}

void HttpEventLoop::PauseAccepting(HttpClock::time_point now)
{
    // Out of descriptors: every loop sheds some of its waiting connections, and the listener
    // rests for a moment instead of spinning on it.
    acceptPaused = true;
    acceptResume = now + ACCEPT_PAUSE;
    // An empty event mask keeps the listener registered but silent, so resuming takes only a
    // change of the mask.
    epoll_event event {};
    event.data.u64 = LISTEN_TAG;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, server.listenFd, &event);
    for (auto& loop : server.loops) {
        // The flag is set before the wake, so that the woken loop finds it. This loop is among
        // them and sheds later in the same pass.
        loop->shedRequested = true;
        loop->Wake();
    }
}

void HttpEventLoop::Accept(HttpClock::time_point now)
{
    for (int accepted = 0; accepted < ACCEPT_BURST && server.listenFd >= 0; ++accepted) {
        sockaddr_storage address {};
        socklen_t length = sizeof address;
        int fd = accept4(server.listenFd, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // A client that gave up while still in the backlog costs one turn of the burst, not
            // the whole burst.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccepting(now);
            return;
        }
        int yes = 1;
        // Turns off Nagle's algorithm, so that a small answer is not held back until earlier data
        // is acknowledged.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        HttpMailbox::Arrival arrival { fd, FormatAddress(address), false };
        HttpEventLoop* target = nullptr;
        // The connection is counted here, before a loop adopts it, so every later way out must
        // count it down again. With a limit of 100, the 101st client is the first that needs room
        // made.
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

// Takes over the descriptor and the count made in Accept: they end up with the new connection or
// are given back by `refuse`.
void HttpEventLoop::Adopt(HttpMailbox::Arrival arrival, HttpClock::time_point now)
{
    auto refuse = [&] {
        close(arrival.fd);
        --server.openConnections;
    };
    // An arrival can still be in the mailbox when shutdown begins; adopting it would only prolong
    // the shutdown.
    if (shuttingDown)
        return refuse();
    // One waiting connection of this loop gives way to the new one. When none waits, the client
    // gets a single non-blocking attempt at a 503, since the loop must not be held up by a client
    // it turns away.
    if (arrival.makeRoom && Evict(1) == 0) {
        std::string busy;
        writer.Append(busy, HttpResponseWriter::Error(503, "Too many open connections."), true, false);
        [[maybe_unused]] ssize_t sent = send(arrival.fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return refuse();
    }
    auto connection = std::make_unique<HttpConnection>();
    connection->id = nextId++;
    connection->fd = arrival.fd;
    connection->remoteAddress = std::move(arrival.remoteAddress);
    epoll_event event {};
    // Polling is level-triggered: unread input is reported again on the next pass, which is what
    // lets Receive stop early.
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
size_t HttpEventLoop::Evict(size_t wanted)
{
    std::vector<std::pair<HttpClock::time_point, uint64_t>> waiting;
    for (auto& [id, connection] : connections) {
        // The time that counts is the start of a partly received head or, without one, the start
        // of the idle wait.
        if (connection->state == HttpConnectionState::Reading && !connection->headParsed && connection->output.empty())
            waiting.emplace_back(connection->requestStarted ? connection->requestStart : connection->idleSince, id);
    }
    size_t count = std::min(wanted, waiting.size());
    if (count == 0)
        return 0;
    // Puts the `count` longest waiting first without sorting the rest, which is enough because all
    // of them are closed.
    std::nth_element(waiting.begin(), waiting.begin() + ptrdiff_t(count - 1), waiting.end());
    for (size_t i = 0; i < count; ++i)
        Close(*connections.at(waiting[i].second));
    return count;
}

void HttpEventLoop::OnEvent(uint64_t id, uint32_t events, HttpClock::time_point now)
{
    // An earlier event of the same batch may have closed this connection, for instance when Accept
    // made room, so a missing id is normal.
    auto found = connections.find(id);
    if (found == connections.end())
        return;
    HttpConnection& connection = *found->second;
    if (events & (EPOLLERR | EPOLLHUP)) {
        // The worker's reply is still to come, so the entry stays until TakeMail closes it. The
        // descriptor leaves the poll because epoll reports errors and hang-ups even with an empty
        // mask, which would wake the loop over and over.
        if (connection.state == HttpConnectionState::Processing) {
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
        // Once the answer is out, pipelined requests already in `input` are served here, since the
        // socket raises no event for bytes that were read before.
        if (connection.state == HttpConnectionState::Reading && !connection.input.empty() && !Pump(connection, now))
            return;
    }
    if (events & (EPOLLIN | EPOLLRDHUP))
        Receive(connection, now);
}

// Returns false when the connection was closed, and the caller's reference is then dangling. The
// same holds for Pump and Flush.
bool HttpEventLoop::Receive(HttpConnection& connection, HttpClock::time_point now)
{
    // A bounded number of reads per wake-up keeps one fast sender from starving the others;
    // the level-triggered poll comes back for the rest.
    char buffer[64 * 1024];
    for (int round = 0; round < 16; ++round) {
        // Pump may have handed a request to the workers or left an answer half written. Further
        // input then stays in the socket, which also slows down a client that sends faster than it
        // is served.
        if (connection.state != HttpConnectionState::Reading && connection.state != HttpConnectionState::Draining)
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
        // Input after the final answer is read only to be dropped.
        if (connection.state == HttpConnectionState::Draining)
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

void HttpEventLoop::BeginRequest(HttpConnection& connection, HttpClock::time_point now)
{
    // Decides whether Run spins after answers. For a pipelined request, `now` can be earlier than
    // lastAnswer; the negative difference counts as quick.
    quickClients = now - lastAnswer <= QUICK_CLIENT;
    connection.requestStarted = true;
    connection.requestStart = now;
    // The head gets its own limit, which cannot exceed that of the whole request. TryDispatch
    // moves the deadline once the head is parsed.
    SetDeadline(connection, now + std::min(server.options.headTimeout, server.options.requestTimeout));
}

// Serves the requests that the connection's input holds, one after the other, as far as they
// can be answered now.
bool HttpEventLoop::Pump(HttpConnection& connection, HttpClock::time_point now)
{
    for (int served = 0; served < PIPELINE_BURST; ++served) {
        if (connection.state != HttpConnectionState::Reading)
            return true;
        switch (TryDispatch(connection, now)) {
        case Progress::NeedMore:
            return true;
        case Progress::Closed:
            return false;
        // The request was answered or handed over. In Processing the next turn of the loop
        // returns; after a complete flush the connection is Reading again and its next request is
        // tried.
        case Progress::Dispatched:
            break;
        }
        if (connection.state == HttpConnectionState::Writing && !Flush(connection, now))
            return false;
    }
    // The burst is used up with input left. The id is listed rather than the connection, which may
    // be closed before Resume gets to it.
    if (connection.state == HttpConnectionState::Reading && !connection.input.empty())
        resume.push_back(connection.id);
    return true;
}

// Moves a reading connection forward with what its input holds: parses the head, checks the
// body size, and answers a complete request at once or hands it to the workers.
HttpEventLoop::Progress HttpEventLoop::TryDispatch(HttpConnection& connection, HttpClock::time_point now)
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
        // From here on `input` starts with the body, so its size can be compared with
        // contentLength directly.
        connection.input.erase(0, head.headLength);
        connection.headParsed = true;
        connection.request = std::move(head.request);
        connection.request.remoteAddress = connection.remoteAddress;
        // Copied because the request itself moves to a worker, while Respond still needs the
        // method, the target and keepAlive.
        connection.method = connection.request.method;
        connection.target = connection.request.target;
        connection.keepAlive = connection.request.keepAlive;
        connection.contentLength = head.contentLength;
        // Counted from the first byte of the request, so a slowly sent head uses up time of the
        // body.
        SetDeadline(connection, connection.requestStart + options.requestTimeout);
        if (head.contentLength > options.maxBodyBytes) {
            RespondError(connection, 413, "The request body is larger than " + std::to_string(options.maxBodyBytes) + " bytes.", now);
            return Progress::Dispatched;
        }
        // A body above the whole budget could not fit even on an idle server and gets 413; one
        // that fails only because of what others hold gets 503, which a retry may cure.
        if (head.contentLength > server.budget->Limit()) {
            RespondError(connection, 413, "The request body is larger than the server can hold.", now);
            return Progress::Dispatched;
        }
        if (!server.budget->TryReserve(head.contentLength)) {
            RespondError(connection, 503, "Too many large requests at once; try again later.", now);
            return Progress::Dispatched;
        }
        // Recorded only after the reservation succeeded, because Respond and Close release exactly
        // this number.
        connection.reservedBodyBytes = head.contentLength;
        // Grown by doubling, the buffer could take twice the bytes reserved for it.
        connection.input.reserve(head.contentLength);
        // The interim answer goes out only to an HTTP/1.1 client whose body is not here yet. The
        // state stays Reading, so Flush sends it without treating the request as answered.
        if (head.expectsContinue && connection.request.versionMinor == 1 && connection.input.size() < head.contentLength) {
            connection.output += "HTTP/1.1 100 Continue\r\n\r\n";
            if (!Flush(connection, now))
                return Progress::Closed;
        }
    }
    if (connection.input.size() < connection.contentLength)
        return Progress::NeedMore;

    // With nothing behind the body the buffer is moved, not copied. Otherwise it is split: with a
    // contentLength of 10 and 25 bytes of input, 10 become the body and 15 stay as the start of
    // the next request.
    if (connection.input.size() == connection.contentLength) {
        connection.request.body = std::move(connection.input);
        // A moved-from string has no specified content, so it is replaced by one that is surely
        // empty.
        connection.input = std::string();
    } else {
        connection.request.body = connection.input.substr(0, connection.contentLength);
        connection.input.erase(0, connection.contentLength);
    }
    connection.state = HttpConnectionState::Processing;
    // No deadline applies while the handler runs; Sweep skips this state as well.
    connection.deadline = HttpClock::time_point::max();
    if (server.service.answerAtOnce) {
        std::optional<HttpResponse> answer;
        // An exception that left the loop's thread would end the process, so it becomes a 500 for
        // this one request.
        try {
            answer = server.service.answerAtOnce(connection.request);
        } catch (const std::exception& exception) {
            answer = HttpResponseWriter::Error(500, std::string("Internal error: ") + exception.what());
        } catch (...) {
            answer = HttpResponseWriter::Error(500, "Internal error.");
        }
        if (answer) {
            Respond(connection, std::move(*answer), now);
            return Progress::Dispatched;
        }
    }
    // Needed only when a worker takes over: it stops polling for input. A request answered at once
    // skips it and usually saves two system calls.
    UpdateInterest(connection);
    // The responder carries the mailbox and the id, not the connection, which belongs to this
    // thread and may be gone when the worker answers.
    server.workers.Post({ std::move(connection.request), HttpResponder(mailbox, connection.id) });
    return Progress::Dispatched;
}

void HttpEventLoop::RespondError(HttpConnection& connection, int status, const std::string& message, HttpClock::time_point now)
{
    // Respond measures the logged duration from requestStart, so an error without a started
    // request needs a start time too.
    if (!connection.requestStarted) {
        connection.requestStarted = true;
        connection.requestStart = now;
    }
    Respond(connection, HttpResponseWriter::Error(status, message), now);
}

// Queues the response for writing; the caller flushes it.
void HttpEventLoop::Respond(HttpConnection& connection, HttpResponse response, HttpClock::time_point now)
{
    server.budget->Release(connection.reservedBodyBytes);
    // Zeroed so that a later Close does not release the same bytes again.
    connection.reservedBodyBytes = 0;
    // Without a parsed head, the end of the request is unknown and no next request could be found
    // in the input, so the connection must close.
    bool closing = response.closeConnection || !connection.headParsed || !connection.keepAlive || shuttingDown;
    // Appended, not assigned, because part of an interim answer may still be waiting in the
    // output.
    writer.Append(connection.output, response, closing, connection.method == "HEAD");
    connection.closeAfterWrite = closing;

    if (server.accessLog) {
        HttpAccessEntry entry;
        entry.remoteAddress = connection.remoteAddress;
        entry.method = connection.headParsed ? connection.method : "-";
        entry.target = connection.headParsed ? connection.target : "-";
        entry.status = response.status;
        entry.duration = std::chrono::duration_cast<std::chrono::microseconds>(HttpClock::now() - connection.requestStart);
        try {
            server.accessLog(entry);
        } catch (...) {
            // A failing log must not take the connection down with it.
        }
    }

    // Clears the state of this request, while `input` keeps the bytes of the next one. The log
    // entry and the HEAD check above had to come first.
    connection.headParsed = false;
    connection.requestStarted = false;
    connection.contentLength = 0;
    connection.request = HttpRequest();
    connection.method.clear();
    connection.target.clear();
    connection.state = HttpConnectionState::Writing;
    SetDeadline(connection, now + server.options.writeTimeout);
}

// Writes what the output holds. Once a response is out, the connection waits for its next
// request (which the caller serves when it is already buffered) or shuts its write side.
bool HttpEventLoop::Flush(HttpConnection& connection, HttpClock::time_point now)
{
    while (connection.outputOffset < connection.output.size()) {
        ssize_t sent = send(connection.fd, connection.output.data() + connection.outputOffset,
            connection.output.size() - connection.outputOffset, MSG_NOSIGNAL);
        if (sent > 0) {
            connection.outputOffset += size_t(sent);
            // Each piece sent renews the deadline, so writeTimeout limits a stall and not the
            // length of a large answer.
            if (connection.state == HttpConnectionState::Writing)
                SetDeadline(connection, now + server.options.writeTimeout);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket is full: outputOffset keeps the position, and polling for EPOLLOUT
            // continues from there through OnEvent.
            UpdateInterest(connection);
            return true;
        }
        Close(connection);
        return false;
    }
    connection.output.clear();
    connection.outputOffset = 0;
    // Only an interim answer went out; the request goes on in the state it had.
    if (connection.state != HttpConnectionState::Writing) {
        UpdateInterest(connection);
        return true;
    }
    // During shutdown the connection is closed at once, without the linger.
    if (connection.closeAfterWrite && shuttingDown) {
        Close(connection);
        return false;
    }
    if (connection.closeAfterWrite) {
        shutdown(connection.fd, SHUT_WR);
        connection.state = HttpConnectionState::Draining;
        connection.input.clear();
        SetDeadline(connection, now + LINGER_TIME);
        UpdateInterest(connection);
        return true;
    }
    connection.state = HttpConnectionState::Reading;
    UpdateInterest(connection);
    // Read again here: `now` is from before the request's commit, which may have synced.
    lastAnswer = HttpClock::now();
    if (connection.input.empty()) {
        connection.idleSince = now;
        SetDeadline(connection, now + server.options.idleTimeout);
    } else {
        // A pipelined request already waits in the buffer.
        BeginRequest(connection, now);
    }
    return true;
}

void HttpEventLoop::UpdateInterest(HttpConnection& connection)
{
    if (connection.abandoned)
        return;
    uint32_t wanted = 0;
    if (connection.state == HttpConnectionState::Reading || connection.state == HttpConnectionState::Draining)
        wanted |= EPOLLIN | EPOLLRDHUP;
    if (connection.outputOffset < connection.output.size())
        wanted |= EPOLLOUT;
    // `events` mirrors what epoll has registered, so an unchanged mask costs no system call.
    if (wanted == connection.events)
        return;
    epoll_event event {};
    event.events = wanted;
    event.data.u64 = connection.id;
    epoll_ctl(epollFd, EPOLL_CTL_MOD, connection.fd, &event);
    connection.events = wanted;
}

void HttpEventLoop::SetDeadline(HttpConnection& connection, HttpClock::time_point deadline)
{
    connection.deadline = deadline;
    // nextSweep is only ever lowered here. When a deadline moves later, the old time may cause one
    // sweep that finds nothing and then computes the right one.
    nextSweep = std::min(nextSweep, deadline);
}

// Ends the connection in any state and undoes its accounting. The reference is invalid afterwards.
void HttpEventLoop::Close(HttpConnection& connection)
{
    server.budget->Release(connection.reservedBodyBytes);
    if (!connection.abandoned)
        epoll_ctl(epollFd, EPOLL_CTL_DEL, connection.fd, nullptr);
    close(connection.fd);
    --server.openConnections;
    --size;
    // Copied first, because erase destroys the connection that holds the id while the key is still
    // in use.
    uint64_t id = connection.id;
    connections.erase(id);
}

void HttpEventLoop::TakeMail(HttpClock::time_point now)
{
    mailbox->TakeAll(arrivals, replies);
    for (auto& arrival : arrivals)
        Adopt(std::move(arrival), now);
    arrivals.clear();
    for (auto& reply : replies) {
        auto found = connections.find(reply.connectionId);
        if (found == connections.end())
            continue;
        HttpConnection& connection = *found->second;
        // A reply counts only while its request is waiting for one; a second reply to the same
        // request is dropped.
        if (connection.state != HttpConnectionState::Processing)
            continue;
        if (connection.abandoned) {
            Close(connection);
            continue;
        }
        Respond(connection, std::move(reply.response), now);
        // After an answer from a worker, requests that were already buffered are served right
        // away.
        if (Flush(connection, now) && connection.state == HttpConnectionState::Reading)
            Pump(connection, now);
    }
    replies.clear();
}

void HttpEventLoop::Resume(HttpClock::time_point now)
{
    if (resume.empty())
        return;
    std::vector<uint64_t> waiting;
    // Swapped out first, because Pump may list a connection again; that one then waits for the
    // next pass instead of extending this loop.
    waiting.swap(resume);
    for (uint64_t id : waiting) {
        auto found = connections.find(id);
        if (found != connections.end() && found->second->state == HttpConnectionState::Reading)
            Pump(*found->second, now);
    }
}

void HttpEventLoop::Sweep(HttpClock::time_point now)
{
    // Computed anew from the deadlines that remain. The answers sent below may lower it again
    // through SetDeadline.
    nextSweep = HttpClock::time_point::max();
    std::vector<uint64_t> expired;
    for (auto& [id, connection] : connections) {
        if (connection->state == HttpConnectionState::Processing)
            continue;
        if (connection->deadline <= now)
            expired.push_back(id);
        else
            nextSweep = std::min(nextSweep, connection->deadline);
    }
    // Expired ids are gathered first, since closing a connection during the walk over the map
    // would invalidate the iterator.
    for (uint64_t id : expired) {
        auto found = connections.find(id);
        if (found == connections.end())
            continue;
        HttpConnection& connection = *found->second;
        // Only a client in the middle of a request gets a 408. An idle connection, a stalled write
        // or a finished linger is just closed.
        if (connection.state == HttpConnectionState::Reading && connection.requestStarted) {
            RespondError(connection, 408, "The request took too long to arrive.", now);
            Flush(connection, now);
        } else {
            Close(connection);
        }
    }
    if (nextSweep != HttpClock::time_point::max())
        nextSweep = std::max(nextSweep, now + SWEEP_GRANULARITY);
}

void HttpEventLoop::BeginShutdown(HttpClock::time_point now)
{
    shuttingDown = true;
    shutdownDeadline = now + SHUTDOWN_GRACE;
    // The listener is closed by loop 0, which polls it; the -1 stops Accept and the resumption in
    // Run from using it.
    if (index == 0 && server.listenFd >= 0) {
        epoll_ctl(epollFd, EPOLL_CTL_DEL, server.listenFd, nullptr);
        close(server.listenFd);
        server.listenFd = -1;
    }
    std::vector<uint64_t> idle;
    for (auto& [id, connection] : connections) {
        // Connections without a request under way close now, including those still sending one.
        // Those in Processing or Writing stay until their answer is out or the grace period ends.
        if (connection->state == HttpConnectionState::Reading || connection->state == HttpConnectionState::Draining)
            idle.push_back(id);
        else
            connection->closeAfterWrite = true;
    }
    for (uint64_t id : idle)
        Close(*connections.at(id));
}

}
