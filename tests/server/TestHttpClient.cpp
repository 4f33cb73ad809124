/*
 * Speaks just enough HTTP/1.1 over a blocking loopback socket for tests to drive a server. SendRaw
 * writes a request, and ReadResponse parses the answer out of a buffer that Fill tops up from the
 * socket against a deadline. Bytes past one response stay in the buffer for the next, so the
 * buffer belongs to the current connection and Disconnect drops it together with the socket.
 */
#include "tests/server/TestHttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace Server::TestSupport {

namespace {

std::string Lower(std::string_view text)
{
    std::string lower(text);
    // The cast is needed because std::tolower is undefined for negative values, which a plain char
    // beyond ASCII can hold.
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

}

// The name is compared as it stands with the lower-cased stored ones, so pass it in lower case.
// The first match wins when a header repeats. An absent header reads like an empty one; HasHeader
// tells them apart.
std::string TestResponse::Header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (key == name)
            return value;
    }
    return {};
}

bool TestResponse::HasHeader(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (key == name)
            return true;
    }
    return false;
}

TestHttpClient::TestHttpClient(uint16_t port)
    : port(port)
{
}

TestHttpClient::~TestHttpClient()
{
    Disconnect();
}

bool TestHttpClient::Connect()
{
    Disconnect();
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket call leaves fd at -1, which makes connect fail too, so this one check covers
    // both.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Disconnect();
        return false;
    }
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return true;
}

void TestHttpClient::Disconnect()
{
    if (fd >= 0)
        close(fd);
    fd = -1;
    buffer.clear();
}

bool TestHttpClient::SendRaw(std::string_view bytes)
{
    if (fd < 0 && !Connect())
        return false;
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. The call may take only part of the bytes, hence the
        // loop.
        ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(size_t(sent));
    }
    return true;
}

bool TestHttpClient::Fill(std::chrono::steady_clock::time_point deadline)
{
    if (fd < 0)
        return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Also keeps a negative timeout from poll, which would wait without limit.
    if (left.count() <= 0)
        return false;
    pollfd waiting { fd, POLLIN, 0 };
    if (poll(&waiting, 1, int(left.count())) <= 0)
        return false;
    char chunk[65536];
    ssize_t received = recv(fd, chunk, sizeof chunk, 0);
    if (received <= 0)
        return false;
    buffer.append(chunk, size_t(received));
    return true;
}

std::optional<TestResponse> TestHttpClient::ReadResponse(std::chrono::milliseconds timeout, bool headOnly)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!Fill(deadline))
            return std::nullopt;
    }
    TestResponse response;
    std::string head = buffer.substr(0, headEnd);
    buffer.erase(0, headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    std::string statusLine = head.substr(0, lineEnd);
    // "HTTP/1.1 200" is 12 characters long, with the status at offsets 9 to 11.
    if (statusLine.size() < 12 || statusLine.rfind("HTTP/1.", 0) != 0)
        return std::nullopt;
    response.status = std::stoi(statusLine.substr(9, 3));
    size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (position < head.size()) {
        size_t end = head.find("\r\n", position);
        // The head was cut off before its blank line, so the last header has no line end of its
        // own.
        if (end == std::string::npos)
            end = head.size();
        std::string line = head.substr(position, end - position);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            response.headers.emplace_back(Lower(line.substr(0, colon)), value);
        }
        position = end + 2;
    }
    // These responses carry no body even when they state a Content-Length, so waiting for one
    // would run into the timeout.
    if (response.status < 200 || response.status == 204 || response.status == 304 || headOnly)
        return response;
    if (response.HasHeader("content-length")) {
        size_t length = std::stoull(response.Header("content-length"));
        while (buffer.size() < length) {
            if (!Fill(deadline))
                return std::nullopt;
        }
        response.body = buffer.substr(0, length);
        buffer.erase(0, length);
    } else {
        // Without a length the body runs until the server closes. If the connection stays open,
        // this waits out the whole timeout and returns what came by then.
        while (Fill(deadline)) { }
        response.body = std::move(buffer);
        buffer.clear();
    }
    if (Lower(response.Header("connection")) == "close")
        Disconnect();
    return response;
}

bool TestHttpClient::WaitForClose(std::chrono::milliseconds timeout)
{
    if (fd < 0)
        return true;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd waiting { fd, POLLIN, 0 };
        // Less than a millisecond left rounds down to 0, which would make poll return at once and
        // the loop spin; hence at least 1.
        if (poll(&waiting, 1, int(std::max<int64_t>(1, left.count()))) <= 0)
            continue;
        char chunk[4096];
        ssize_t received = recv(fd, chunk, sizeof chunk, 0);
        if (received <= 0) {
            Disconnect();
            return true;
        }
    }
    return false;
}

TestResponse TestHttpClient::Request(std::string_view method, std::string_view target, std::string_view body, const Headers& headers)
{
    std::string request = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    // These methods state a length even for an empty body, so that the server sees
    // "Content-Length: 0" rather than no length at all.
    if (!body.empty() || method == "PUT" || method == "PATCH" || method == "POST")
        request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    request += body;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A kept-alive connection the server closed in the meantime fails the first try; a
        // fresh connection is never retried, so no request is sent twice.
        bool reused = fd >= 0;
        if (!reused && !Connect())
            return {};
        if (SendRaw(request)) {
            // Interim 1xx responses are read and passed over until the final one arrives. Each
            // read has its own ten seconds.
            while (auto response = ReadResponse(std::chrono::seconds(10), method == "HEAD")) {
                if (response->status >= 200)
                    return *response;
            }
        }
        Disconnect();
        if (!reused)
            break;
    }
    return {};
}

}
