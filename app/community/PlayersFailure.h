#pragma once

#include <string>

namespace Engine {
struct HttpError;
struct HttpResponse;
}

// Why a request to the players table brought no usable answer, in the terms the user is told:
// the table could not be reached, it answered with an error, or its access rules refused.
struct PlayersFailure {
    enum class Kind {
        // No answer at all: connection refused or lost, unknown host, time-out.
        Unreachable,
        // An error status other than a refusal, or an answer that cannot be read.
        ErrorAnswer,
        // The access rules refused the request (401 or 403).
        Refused,
        // A conditional write met another version of the record (412).
        Conflict,
    };

    Kind kind = Kind::ErrorAnswer;
    // For the log: the request and what came back.
    std::string message;

    static PlayersFailure Of(const Engine::HttpError& error);
    // `method` and `url` name the request in the message.
    static PlayersFailure Of(const char* method, const std::string& url, const Engine::HttpResponse& response);
    static PlayersFailure Unreadable(const char* method, const std::string& url, const std::string& what);
};
