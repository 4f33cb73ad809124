#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Server {

// One HTTP request as the server read it. Header names are lower-cased; values are trimmed.
struct HttpRequest {
    std::string method;
    // The request target as sent, e.g. "/players/abcd.json?print=pretty".
    std::string target;
    // The target split at the first "?", both parts still percent-encoded.
    std::string path;
    std::string query;
    int versionMinor = 1;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::string remoteAddress;
    bool keepAlive = true;

    // The first header with this lower-case name, or null.
    const std::string* Header(std::string_view name) const
    {
        for (const auto& [key, value] : headers) {
            if (key == name)
                return &value;
        }
        return nullptr;
    }
};

}
