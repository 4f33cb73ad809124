#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Server::Bench {

// A minimal keep-alive HTTP/1.1 load client for loopback: sends prepared requests and reads
// the responses by Content-Length, reusing one buffer.
class LoadClient {
public:
    explicit LoadClient(uint16_t port);
    ~LoadClient();
    LoadClient(const LoadClient&) = delete;
    LoadClient& operator=(const LoadClient&) = delete;

    static std::string Prepare(std::string_view method, std::string_view target, std::string_view body = {});
    // Sends one prepared request and returns the status of its response (0 on failure);
    // `bodyBytes` receives the size of the response body.
    int Send(const std::string& request, size_t& bodyBytes);

private:
    bool Connect();

    uint16_t port;
    int fd = -1;
    std::string buffer;
};

}
