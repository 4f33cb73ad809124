// libFuzzer target for the players server's request-head parser. The first byte picks the head
// limit; the rest is the buffer. Besides not crashing, a complete head must not depend on the
// bytes after it, and its parts must be consistent.

#include "server/HttpRequestParser.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using Server::HttpHead;
using Server::HttpRequestParser;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view buffer)
{
    std::fprintf(stderr, "http fuzz: %s (%zu bytes)\n", what, buffer.size());
    std::abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // Limits from 16 bytes to the server's own 16 KiB.
    std::size_t limit = data[0] == 0xFF ? 16384 : 16 + std::size_t(data[0]) * 8;
    std::string_view buffer(reinterpret_cast<const char*>(data + 1), size - 1);
    HttpHead head = HttpRequestParser::Parse(buffer, limit);
    switch (head.outcome) {
    case HttpHead::Outcome::Invalid:
        if (head.errorStatus != 400 && head.errorStatus != 411 && head.errorStatus != 431 && head.errorStatus != 505)
            Fail("an unexpected error status", buffer);
        if (head.errorMessage.empty())
            Fail("an error without a message", buffer);
        break;
    case HttpHead::Outcome::Incomplete:
        if (buffer.size() > limit)
            Fail("a buffer over the limit is still incomplete", buffer);
        break;
    case HttpHead::Outcome::Complete: {
        const auto& request = head.request;
        if (head.headLength == 0 || head.headLength > buffer.size() || head.headLength > limit)
            Fail("a head length outside the buffer or the limit", buffer);
        if (request.path.empty() || request.path[0] != '/')
            Fail("a path that does not start with /", buffer);
        if (request.target != request.path + (request.target.find('?') == std::string::npos ? "" : "?" + request.query))
            Fail("a target that is not path and query", buffer);
        HttpHead again = HttpRequestParser::Parse(buffer.substr(0, head.headLength), limit);
        if (again.outcome != HttpHead::Outcome::Complete || again.headLength != head.headLength || again.request.headers != request.headers
            || again.contentLength != head.contentLength)
            Fail("a head reads differently without the bytes after it", buffer);
        HttpHead shorter = HttpRequestParser::Parse(buffer.substr(0, head.headLength - 1), limit);
        if (shorter.outcome == HttpHead::Outcome::Complete)
            Fail("a head is complete before its end", buffer);
        break;
    }
    }
    return 0;
}
