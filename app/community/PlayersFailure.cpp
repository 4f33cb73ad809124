/*
 * Maps transport errors, HTTP statuses and unreadable answers to the kind of failure the user is
 * told, along with a message for the log.
 */
#include "app/community/PlayersFailure.h"

#include "engine/services/HttpClient.h"

PlayersFailure PlayersFailure::Of(const Engine::HttpError& error)
{
    // A body past the size limit did come from the table: an answer it cannot use.
    Kind kind = error.kind == Engine::HttpErrorKind::TooLarge ? Kind::ErrorAnswer : Kind::Unreachable;
    return { kind, error.message };
}

PlayersFailure PlayersFailure::Of(const char* method, const std::string& url, const Engine::HttpResponse& response)
{
    // Any status without a case of its own stays an error answer; 412 is kept apart because
    // UpdatePlayer retries on it.
    Kind kind = Kind::ErrorAnswer;
    if (response.status == 401 || response.status == 403)
        kind = Kind::Refused;
    else if (response.status == 412)
        kind = Kind::Conflict;
    // At most 200 bytes of the body go into the message, so a long error page does not flood the
    // log.
    std::string body = response.body.substr(0, 200);
    return { kind, std::string(method) + " " + url + ": HTTP " + std::to_string(response.status) + (body.empty() ? "" : " " + body) };
}

PlayersFailure PlayersFailure::Unreadable(const char* method, const std::string& url, const std::string& what)
{
    return { Kind::ErrorAnswer, std::string(method) + " " + url + ": " + what };
}
