#pragma once

#include "server/HttpRequest.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace Server {

// What reading the head (request line and headers) of a request found.
struct HttpHead {
    enum class Outcome {
        // The head is not complete yet; read more.
        Incomplete,
        Complete,
        // The request cannot be served; answer `errorStatus` and close the connection.
        Invalid,
    };
    Outcome outcome = Outcome::Incomplete;
    HttpRequest request;
    // Bytes of the buffer taken by the head, including the empty line that ends it.
    size_t headLength = 0;
    size_t contentLength = 0;
    bool expectsContinue = false;
    int errorStatus = 0;
    std::string errorMessage;
};

// Reads request heads strictly: one space between the parts of the request line, token
// method and header names, no folded or control-character headers, one Content-Length
// of plain digits and no Transfer-Encoding, since chunked bodies are not accepted.
class HttpRequestParser {
public:
    static constexpr size_t MAX_HEADERS = 100;

    // Parses the head at the start of `buffer`. A head longer than `maxHeadBytes` is refused
    // with 431 as soon as the buffer exceeds the limit, complete or not.
    static HttpHead Parse(std::string_view buffer, size_t maxHeadBytes);
};

}
