#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Server::TestSupport {

struct TestResponse {
    int status = 0;
    // Header names lower-cased.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string Header(std::string_view name) const;
    bool HasHeader(std::string_view name) const;
    nlohmann::json Json() const { return nlohmann::json::parse(body, nullptr, false); }
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// A blocking HTTP/1.1 client over one loopback connection, for tests: whole requests with
// keep-alive, and raw bytes for requests no real client would send.
class TestHttpClient {
public:
    explicit TestHttpClient(uint16_t port);
    ~TestHttpClient();
    TestHttpClient(const TestHttpClient&) = delete;
    TestHttpClient& operator=(const TestHttpClient&) = delete;

    // Sends one request (reconnecting when the server closed the connection) and returns the
    // final response; status 0 when none came.
    TestResponse Request(std::string_view method, std::string_view target, std::string_view body = {}, const Headers& headers = {});
    TestResponse Get(std::string_view target, const Headers& headers = {}) { return Request("GET", target, {}, headers); }
    TestResponse Put(std::string_view target, std::string_view body, const Headers& headers = {}) { return Request("PUT", target, body, headers); }
    TestResponse Patch(std::string_view target, std::string_view body) { return Request("PATCH", target, body); }
    TestResponse Post(std::string_view target, std::string_view body, const Headers& headers = {}) { return Request("POST", target, body, headers); }
    TestResponse Delete(std::string_view target, const Headers& headers = {}) { return Request("DELETE", target, {}, headers); }

    bool Connect();
    void Disconnect();
    bool SendRaw(std::string_view bytes);
    // Reads one response (interim 1xx ones included) within `timeout`.
    std::optional<TestResponse> ReadResponse(std::chrono::milliseconds timeout = std::chrono::seconds(5), bool headOnly = false);
    // True when the server closes the connection within `timeout`.
    bool WaitForClose(std::chrono::milliseconds timeout);

private:
    bool Fill(std::chrono::steady_clock::time_point deadline);

    uint16_t port;
    int fd = -1;
    std::string buffer;
};

}
