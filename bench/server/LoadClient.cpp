/*
 * Sends prepared HTTP requests over one loopback TCP connection and blocks until each response has
 * been read whole. The connection opens at construction and is kept between calls. When a send or
 * a read fails, the call reconnects and reports 0 without repeating the request, so the next call
 * starts on a fresh stream.
 */
#include "bench/server/LoadClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Server::Bench {

LoadClient::LoadClient(uint16_t port)
    : port(port)
{
    Connect();
}

LoadClient::~LoadClient()
{
    if (fd >= 0)
        close(fd);
}

bool LoadClient::Connect()
{
    if (fd >= 0)
        close(fd);
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        fd = -1;
        return false;
    }
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Bytes left from the old connection would otherwise be parsed as the start of the next
    // response.
    buffer.clear();
    return true;
}

std::string LoadClient::Prepare(std::string_view method, std::string_view target, std::string_view body)
{
    std::string request = std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!body.empty())
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n";
    request += body;
    return request;
}

int LoadClient::Send(const std::string& request, size_t& bodyBytes)
{
    if (fd < 0 && !Connect())
        return 0;
    size_t sentTotal = 0;
    while (sentTotal < request.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that ends the process.
        ssize_t sent = send(fd, request.data() + sentTotal, request.size() - sentTotal, MSG_NOSIGNAL);
        if (sent <= 0) {
            if (sent < 0 && errno == EINTR)
                continue;
            Connect();
            return 0;
        }
        sentTotal += size_t(sent);
    }
    char chunk[65536];
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        ssize_t received = recv(fd, chunk, sizeof chunk, 0);
        if (received <= 0) {
            Connect();
            return 0;
        }
        buffer.append(chunk, size_t(received));
    }
    // "HTTP/1.1 " takes nine characters, so "HTTP/1.1 200 OK" is parsed from "200".
    int status = std::atoi(buffer.c_str() + 9);
    size_t lengthAt = buffer.find("Content-Length: ");
    // A missing header gives npos, and a match inside the body lies past headEnd; both count as
    // length 0.
    size_t length = lengthAt < headEnd ? std::strtoull(buffer.c_str() + lengthAt + 16, nullptr, 10) : 0;
    // With headEnd 80 and length 20, the response ends at 80 + 4 + 20 = 104.
    size_t total = headEnd + 4 + length;
    while (buffer.size() < total) {
        ssize_t received = recv(fd, chunk, sizeof chunk, 0);
        if (received <= 0) {
            Connect();
            return 0;
        }
        buffer.append(chunk, size_t(received));
    }
    buffer.erase(0, total);
    bodyBytes = length;
    return status;
}

}
