/*
 * Turns the bytes at the start of a buffer into a request head or an error status. Parse first
 * cuts the head into lines, then checks the request line, then walks the headers and picks out
 * those that decide how the body and the connection are handled. It keeps no state between calls:
 * on Incomplete the caller appends more bytes and parses again from the beginning. The lines are
 * views into the buffer, while what ends up in the request is copied.
 */
#include "server/HttpRequestParser.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

namespace Server {

namespace {

bool IsTokenChar(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return true;
    // Setting bit 0x20 folds upper case onto lower case, so 'A' (0x41) is tested as 'a' (0x61).
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
        return true;
    // Space and colon are not in the set, so a header written as "Host : x" is refused.
    return std::string_view("!#$%&'*+-.^_`|~").find(char(c)) != std::string_view::npos;
}

bool IsToken(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return IsTokenChar(static_cast<unsigned char>(c)); });
}

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    return lower;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

HttpHead Invalid(int status, std::string message)
{
    HttpHead head;
    head.outcome = HttpHead::Outcome::Invalid;
    head.errorStatus = status;
    head.errorMessage = std::move(message);
    return head;
}

bool ParseTarget(std::string_view target, HttpRequest& request)
{
    for (unsigned char c : target) {
        if (c < 0x21 || c == 0x7F || c == '#')
            return false;
    }
    std::string_view origin = target;
    if (!target.empty() && target[0] != '/') {
        size_t scheme = target.find("://");
        std::string_view name = scheme == std::string_view::npos ? std::string_view() : target.substr(0, scheme);
        if (Lower(name) != "http" && Lower(name) != "https")
            return false;
        size_t pathStart = target.find_first_of("/?", scheme + 3);
        origin = pathStart == std::string_view::npos ? std::string_view("/") : target.substr(pathStart);
    }
    if (origin.empty())
        return false;
    request.target = origin[0] == '?' ? "/" + std::string(origin) : std::string(origin);
    size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    request.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);
    return true;
}

// Reads "Content-Length" as a size; a value too large to hold becomes the largest size, which
// every body limit refuses.
bool ParseContentLength(std::string_view text, size_t& length)
{
    if (text.empty())
        return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Checked before multiplying, so value * 10 + 9 cannot wrap. Once the value is at the
        // maximum, further digits leave it there, but they are still checked to be digits.
        if (value > (std::numeric_limits<uint64_t>::max() - 9) / 10)
            value = std::numeric_limits<uint64_t>::max();
        else
            value = value * 10 + uint64_t(c - '0');
    }
    length = value > std::numeric_limits<size_t>::max() ? std::numeric_limits<size_t>::max() : size_t(value);
    return true;
}

}

HttpHead HttpRequestParser::Parse(std::string_view buffer, size_t maxHeadBytes)
{
    // Collect the lines of the head. A client may send empty lines before a request.
    std::vector<std::string_view> lines;
    size_t position = 0;
    size_t end = 0;
    while (true) {
        size_t newline = buffer.find('\n', position);
        if (newline == std::string_view::npos || newline + 1 > maxHeadBytes) {
            // Without a newline, min yields the buffer size. With a limit of 100, 100 bytes
            // without a newline are already refused, since the newline itself would be byte 101.
            if (std::min(buffer.size(), newline) >= maxHeadBytes)
                return Invalid(431, "The request head is too large.");
            HttpHead head;
            head.outcome = HttpHead::Outcome::Incomplete;
            return head;
        }
        std::string_view line = buffer.substr(position, newline - position);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // One carriage return before the newline was removed above; a second one, or one inside
        // the line, ends up here.
        if (line.find('\r') != std::string_view::npos)
            return Invalid(400, "The request head holds a stray carriage return.");
        position = newline + 1;
        if (line.empty()) {
            // Skipped empty lines still count towards maxHeadBytes and headLength, so the caller
            // removes them together with the head.
            if (lines.empty())
                continue;
            end = position;
            break;
        }
        lines.push_back(line);
        // The extra one is the request line: 101 lines pass, the 102nd is refused.
        if (lines.size() > MAX_HEADERS + 1)
            return Invalid(431, "The request has too many headers.");
    }

    HttpHead head;
    HttpRequest& request = head.request;
    // The loop above ends only after at least one non-empty line, so lines[0] exists.
    std::string_view requestLine = lines[0];
    size_t firstSpace = requestLine.find(' ');
    size_t secondSpace = firstSpace == std::string_view::npos ? firstSpace : requestLine.find(' ', firstSpace + 1);
    // Exactly two spaces are allowed; a third would make it unclear where the target ends.
    if (secondSpace == std::string_view::npos || requestLine.find(' ', secondSpace + 1) != std::string_view::npos)
        return Invalid(400, "The request line is malformed.");
    std::string_view method = requestLine.substr(0, firstSpace);
    std::string_view target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::string_view version = requestLine.substr(secondSpace + 1);
    if (!IsToken(method))
        return Invalid(400, "The request method is malformed.");
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.'
        || version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
        return Invalid(400, "The HTTP version is malformed.");
    if (version[5] != '1' || (version[7] != '0' && version[7] != '1'))
        return Invalid(505, "Only HTTP/1.0 and HTTP/1.1 are supported.");
    if (!ParseTarget(target, request))
        return Invalid(400, "The request target is malformed.");
    request.method = std::string(method);
    request.versionMinor = version[7] - '0';
    // HTTP/1.1 keeps the connection by default, HTTP/1.0 does not; a Connection header can change
    // this below.
    request.keepAlive = request.versionMinor == 1;

    bool hasLength = false;
    bool hasTransferEncoding = false;
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // No stored line is empty, so line[0] can be read without a check.
        if (line[0] == ' ' || line[0] == '\t')
            return Invalid(400, "Folded header lines are not accepted.");
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon)))
            return Invalid(400, "A header line is malformed.");
        std::string_view value = Trim(line.substr(colon + 1));
        for (unsigned char c : value) {
            if ((c < 0x20 && c != '\t') || c == 0x7F)
                return Invalid(400, "A header holds a control character.");
        }
        std::string name = Lower(line.substr(0, colon));
        if (name == "content-length") {
            size_t length = 0;
            // A repeated header is accepted only with the same value: 5 and 5 pass, 5 and 6 are
            // refused, because the end of the body would be ambiguous.
            if (!ParseContentLength(value, length) || (hasLength && length != head.contentLength))
                return Invalid(400, "The Content-Length header is malformed.");
            hasLength = true;
            head.contentLength = length;
        } else if (name == "transfer-encoding") {
            hasTransferEncoding = true;
        } else if (name == "connection") {
            std::string tokens = Lower(value);
            size_t start = 0;
            while (start <= tokens.size()) {
                // The last token has no comma, so min makes it end at the end of the text. For
                // "close" the comma is taken as 5, start becomes 6 and the loop ends.
                size_t comma = std::min(tokens.find(',', start), tokens.size());
                std::string_view token = Trim(std::string_view(tokens).substr(start, comma - start));
                if (token == "close")
                    request.keepAlive = false;
                else if (token == "keep-alive" && request.versionMinor == 0)
                    request.keepAlive = true;
                start = comma + 1;
            }
        } else if (name == "expect") {
            head.expectsContinue = Lower(value) == "100-continue";
        }
        request.headers.emplace_back(std::move(name), std::string(value));
    }
    // Decided after all headers are read, so the result does not depend on which of the two came
    // first.
    if (hasTransferEncoding && hasLength)
        return Invalid(400, "Content-Length and Transfer-Encoding cannot be combined.");
    if (hasTransferEncoding)
        return Invalid(411, "Chunked request bodies are not accepted; send a Content-Length.");

    head.outcome = HttpHead::Outcome::Complete;
    // The body, if any, begins at this offset in the buffer.
    head.headLength = end;
    return head;
}

}
