/*
 * Serves scripted HTTP replies on a loopback port and records the requests it has read. One thread
 * accepts connections and starts another for each, which reads a single request, picks a reply by
 * its target, sends it and ends the connection the way the reply says. Replies and recorded
 * requests are shared under one mutex, and waiting threads poll a stop flag so that the destructor
 * can join them. A second, smaller type holds a port on which connections are refused.
 */
#include "tests/engine/net/FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace TestSupport {

namespace {

std::string Lower(std::string_view text)
{
    // Header names are case-insensitive, so they are stored in lower case. The unsigned char
    // matters: tolower is undefined for negative values.
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The port is left at zero, so the kernel picks a free one; getsockname then reads it back, and it
// is returned in host byte order.
uint16_t BindLoopback(int socket)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind a loopback port");
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Waits in short slices so that a stopping server is noticed; false once `stopping` is set.
bool WaitReadable(int connection, const std::atomic<bool>& stopping)
{
    while (!stopping) {
        pollfd descriptor { connection, POLLIN, 0 };
        if (poll(&descriptor, 1, 20) > 0)
            return true;
    }
    return false;
}

// False when the peer is gone or the server stops.
bool SendAll(int connection, std::string_view bytes, const std::atomic<bool>& stopping)
{
    while (!bytes.empty()) {
        if (stopping)
            return false;
        pollfd descriptor { connection, POLLOUT, 0 };
        if (poll(&descriptor, 1, 20) <= 0)
            continue;
        // MSG_NOSIGNAL turns a vanished peer into an error instead of a SIGPIPE that would end the
        // process. MSG_DONTWAIT keeps a full socket buffer from blocking past a stop.
        ssize_t sent = send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (sent <= 0)
            return false;
        // A send may take only part of the bytes; the rest goes in the next round.
        bytes.remove_prefix(std::size_t(sent));
    }
    return true;
}

}

// Gives the first header of that name. A missing header and an empty one look the same to the
// caller.
std::string FakeRequest::Header(std::string_view lowerCaseName) const
{
    for (auto& [name, value] : headers) {
        if (name == lowerCaseName)
            return value;
    }
    return {};
}

FakeReply FakeReply::Respond(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers)
{
    std::string bytes = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
    for (auto& [name, value] : headers)
        bytes += name + ": " + value + "\r\n";
    bytes += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return { std::move(bytes), End::Close };
}

FakeHttpServer::FakeHttpServer()
{
    listener = socket(AF_INET, SOCK_STREAM, 0);
    port = BindLoopback(listener);
    listen(listener, 64);
    // Started last, because the thread polls the listener at once.
    acceptor = std::thread([this] { Accept(); });
}

FakeHttpServer::~FakeHttpServer()
{
    // The order matters: once the acceptor is joined, no connection thread can be added, so the
    // list can be walked without the lock. The listener is closed last because the acceptor polls
    // it.
    stopping = true;
    acceptor.join();
    for (auto& connection : connections)
        connection.join();
    close(listener);
}

void FakeHttpServer::On(std::string target, FakeReply reply)
{
    On(std::move(target), Script([reply = std::move(reply)](const FakeRequest&) { return reply; }));
}

// The key may be "POST /a?x=1", "/a?x=1" or just "/a". Setting the same key again replaces its
// script.
void FakeHttpServer::On(std::string target, Script script)
{
    std::lock_guard lock(mutex);
    replies[std::move(target)] = std::move(script);
}

std::string FakeHttpServer::Url(std::string_view target) const
{
    return "http://127.0.0.1:" + std::to_string(port) + std::string(target);
}

std::vector<FakeRequest> FakeHttpServer::Requests() const
{
    std::lock_guard lock(mutex);
    return requests;
}

void FakeHttpServer::Accept()
{
    while (WaitReadable(listener, stopping)) {
        int connection = accept(listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::lock_guard lock(mutex);
        connections.emplace_back([this, connection] {
            Serve(connection);
            close(connection);
        });
    }
}

void FakeHttpServer::Serve(int connection)
{
    std::string received;
    char buffer[16384];
    auto readMore = [&] {
        if (!WaitReadable(connection, stopping))
            return false;
        ssize_t count = recv(connection, buffer, sizeof buffer, 0);
        if (count <= 0)
            return false;
        received.append(buffer, std::size_t(count));
        return true;
    };

    std::size_t headEnd;
    // A read can bring part of the body along with the head, so everything stays in one buffer and
    // the body is cut from it later.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore())
            return;
    }
    FakeRequest request;
    // These views point into the receive buffer, which the next read may move; whatever is kept is
    // therefore copied into the request before the body is read.
    std::string_view head(received.data(), headEnd);
    std::string_view requestLine = head.substr(0, head.find("\r\n"));
    request.method = std::string(requestLine.substr(0, requestLine.find(' ')));
    auto targetStart = requestLine.find(' ') + 1;
    // For "GET /a?x=1 HTTP/1.1" the target starts at 4 and the next space is at 10, which gives
    // the six characters "/a?x=1".
    request.target = std::string(requestLine.substr(targetStart, requestLine.find(' ', targetStart) - targetStart));
    std::size_t lineStart = requestLine.size() + 2;
    while (lineStart < head.size()) {
        // The last header has no line break within the head, so the search finds nothing and the
        // end of the head is used instead.
        auto lineEnd = std::min(head.find("\r\n", lineStart), head.size());
        std::string_view line = head.substr(lineStart, lineEnd - lineStart);
        auto colon = line.find(':');
        if (colon != std::string_view::npos)
            request.headers.emplace_back(Lower(line.substr(0, colon)), std::string(Trim(line.substr(colon + 1))));
        lineStart = lineEnd + 2;
    }
    std::size_t length = request.Header("content-length").empty() ? 0 : std::stoul(request.Header("content-length"));
    while (received.size() < headEnd + 4 + length) {
        if (!readMore())
            return;
    }
    request.body = received.substr(headEnd + 4, length);

    // Stands unless a script matches. The most specific key wins: method with target, then the
    // target with its query, then the path alone.
    FakeReply reply = FakeReply::Respond(404, "no reply scripted for " + request.target);
    {
        std::lock_guard lock(mutex);
        // Under the lock: scripts see the requests one at a time, in the order they were read.
        if (auto it = replies.find(request.method + " " + request.target); it != replies.end())
            reply = it->second(request);
        else if (auto any = replies.find(request.target); any != replies.end())
            reply = any->second(request);
        else if (auto path = replies.find(request.target.substr(0, request.target.find('?'))); path != replies.end())
            reply = path->second(request);
        // Recorded before any byte is sent, so a client that has its reply can count on its
        // request being in the list.
        requests.push_back(request);
    }

    if (!SendAll(connection, reply.bytes, stopping))
        return;
    switch (reply.end) {
    case FakeReply::End::Close:
        shutdown(connection, SHUT_WR);
        return;
    case FakeReply::End::Reset: {
        // Lingering for zero seconds makes the close that follows reset the connection instead of
        // ending it in order.
        linger option { 1, 0 };
        setsockopt(connection, SOL_SOCKET, SO_LINGER, &option, sizeof option);
        return;
    }
    case FakeReply::End::Hang:
        // Keeps the connection open after the reply and discards what arrives. Only the client's
        // leaving is counted, not a stop of the server.
        while (WaitReadable(connection, stopping)) {
            if (recv(connection, buffer, sizeof buffer, 0) <= 0) {
                ++closedByClient;
                return;
            }
        }
        return;
    case FakeReply::End::Stream: {
        std::string chunk(65536, 'x');
        while (!stopping) {
            if (!SendAll(connection, chunk, stopping)) {
                // SendAll fails both when the client leaves and when the server stops; only the
                // first counts.
                if (!stopping)
                    ++closedByClient;
                return;
            }
        }
        return;
    }
    }
}

// The socket is bound but not listening, so connecting to it is refused. Holding it open keeps the
// port from being given to anyone else.
RefusingPort::RefusingPort()
{
    socket = ::socket(AF_INET, SOCK_STREAM, 0);
    port = BindLoopback(socket);
}

RefusingPort::~RefusingPort() { close(socket); }

}
