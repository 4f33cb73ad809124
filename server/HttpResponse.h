#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Server {

// One HTTP response. The server adds Content-Length, Date and Connection itself.
struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Closes the connection once the response is written.
    bool closeConnection = false;

    static HttpResponse Json(int status, std::string body)
    {
        HttpResponse response;
        response.status = status;
        response.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
        response.body = std::move(body);
        return response;
    }
};

}
