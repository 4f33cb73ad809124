#pragma once

#include "server/HttpRequest.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace Server {

using HttpClock = std::chrono::steady_clock;

enum class HttpConnectionState {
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

// One client connection, owned by the event loop that polls it: what has arrived, the request
// being read, the response being written and the deadline of the current wait.
struct HttpConnection {
    uint64_t id = 0;
    int fd = -1;
    std::string remoteAddress;
    HttpConnectionState state = HttpConnectionState::Reading;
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
    HttpClock::time_point requestStart;
    // When the connection last began to wait for a request; the longest waiting makes room first.
    HttpClock::time_point idleSince;
    std::string output;
    size_t outputOffset = 0;
    bool closeAfterWrite = false;
    // The peer went away while its request was processed; close once the answer comes.
    bool abandoned = false;
    HttpClock::time_point deadline = HttpClock::time_point::max();
    uint32_t events = 0;
};

}
