/*
 * Turns a response into HTTP/1.1 text at the end of the caller's string, so answers already
 * waiting there stay in front. Append writes status line, headers and body in wire order and
 * formats the date anew when the second changes. Error only builds a response, which still has to
 * go through Append.
 */
#include "server/HttpResponseWriter.h"

#include <nlohmann/json.hpp>

namespace Server {

namespace {

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    }
    // An unlisted status still gets a complete status line: 418 gives "HTTP/1.1 418 Unknown".
    return "Unknown";
}

std::string HttpDate()
{
    std::time_t now = std::time(nullptr);
    std::tm parts {};
    gmtime_r(&now, &parts);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    return text;
}

void AppendWithoutLineBreaks(std::string& text, const std::string& part)
{
    // "a\r\nb" comes out as "ab".
    for (char c : part) {
        if (c != '\r' && c != '\n')
            text += c;
    }
}

}

void HttpResponseWriter::Append(std::string& text, const HttpResponse& response, bool closing, bool headOnly)
{
    // These two statuses end at the empty line, so a body the handler set is dropped together with
    // its Content-Length.
    bool withoutBody = response.status == 204 || response.status == 304;
    text.reserve(text.size() + response.body.size() + 256);
    text += "HTTP/1.1 ";
    text += std::to_string(response.status);
    text += ' ';
    text += ReasonPhrase(response.status);
    text += "\r\n";
    for (const auto& [name, value] : response.headers) {
        AppendWithoutLineBreaks(text, name);
        text += ": ";
        AppendWithoutLineBreaks(text, value);
        text += "\r\n";
    }
    if (!withoutBody) {
        text += "Content-Length: ";
        text += std::to_string(response.body.size());
        text += "\r\n";
    }
    std::time_t second = std::time(nullptr);
    if (second != cachedDateSecond) {
        cachedDateSecond = second;
        cachedDate = HttpDate();
    }
    text += "Date: ";
    text += cachedDate;
    // The first line break ends the Date line and the last pair ends the head. `closeConnection`
    // is not read here; the caller passes its decision in `closing`.
    text += closing ? "\r\nConnection: close\r\n\r\n" : "\r\nConnection: keep-alive\r\n\r\n";
    if (!withoutBody && !headOnly)
        text += response.body;
}

HttpResponse HttpResponseWriter::Error(int status, const std::string& message)
{
    // Going through the JSON library escapes quotes in the message: `bad "x"` becomes
    // `{"error":"bad \"x\""}`.
    auto response = HttpResponse::Json(status, nlohmann::json { { "error", message } }.dump());
    response.closeConnection = true;
    return response;
}

}
