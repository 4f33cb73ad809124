#pragma once

#include "server/HttpResponse.h"

#include <ctime>
#include <string>

namespace Server {

// Writes responses as HTTP/1.1 text: the status line, the handler's headers (line breaks
// dropped, so that no value can start a header of its own), Content-Length, Date and
// Connection. One writer serves one thread; it keeps the Date of the current second.
class HttpResponseWriter {
public:
    // Appends the response to `text`. `closing` announces the end of the connection; `headOnly`
    // leaves out the body (a HEAD request) while Content-Length still tells its size.
    void Append(std::string& text, const HttpResponse& response, bool closing, bool headOnly);

    // An `{"error": message}` answer that closes the connection.
    static HttpResponse Error(int status, const std::string& message);

private:
    std::string cachedDate;
    std::time_t cachedDateSecond = 0;
};

}
