#pragma once

#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace TestSupport {

// One request as the fake server read it; header names are lower-cased.
struct FakeRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    std::string Header(std::string_view lowerCaseName) const;
};

// What the server does on a connection: it writes `bytes` as they stand (so a test can send
// a broken response), then ends the connection the way `end` says.
struct FakeReply {
    enum class End {
        Close,
        // Keeps the connection open, sending nothing more, until the client goes away.
        Hang,
        // Closes with a TCP reset instead of an orderly close.
        Reset,
        // Keeps sending body bytes until the client goes away.
        Stream,
    };

    std::string bytes;
    End end = End::Close;

    // A complete response with a Content-Length.
    static FakeReply Respond(int status, std::string body, std::vector<std::pair<std::string, std::string>> headers = {});
};

// An HTTP/1.1 server on a loopback port that answers each request with the reply scripted for
// its target (404 for others), one thread per connection, and records what it received.
class FakeHttpServer {
public:
    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    // `target` is a request target ("/a.json"), or a method and a target ("PUT /a.json"), which
    // wins over the target alone for that method. A target with a query that has no reply of its
    // own gets its path's reply, as from a server that ignores queries.
    void On(std::string target, FakeReply reply);
    // A script for `target`: called for each request (on the connection's thread, one request at
    // a time, under the server's lock: it must not call the server) and answers with what it
    // returns, so a test can keep state, count or change course.
    using Script = std::function<FakeReply(const FakeRequest&)>;
    void On(std::string target, Script script);
    std::string Url(std::string_view target) const;
    uint16_t Port() const { return port; }

    std::vector<FakeRequest> Requests() const;
    // Connections held open (Hang, Stream) that ended because the client closed them.
    int ClosedByClient() const { return closedByClient; }

private:
    void Accept();
    void Serve(int connection);

    int listener = -1;
    uint16_t port = 0;
    std::atomic<bool> stopping = false;
    std::atomic<int> closedByClient = 0;
    mutable std::mutex mutex;
    std::map<std::string, Script> replies;
    std::vector<FakeRequest> requests;
    std::vector<std::thread> connections;
    std::thread acceptor;
};

// A loopback port that refuses connections: bound but not listening while this object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    uint16_t Port() const { return port; }

private:
    int socket = -1;
    uint16_t port = 0;
};

}
