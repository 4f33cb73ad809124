/*
 * Checks how the head of an HTTP request is read from the bytes received so far. Parse gets the
 * whole buffer and a size limit, and answers with one of three outcomes: Incomplete when more
 * bytes are needed, Complete with the request and its body length, or Invalid with the status to
 * send. It does not wait for the body. The tests go through these outcomes and then the limits.
 */
#include "server/HttpRequestParser.h"

#include <gtest/gtest.h>

namespace Server {

namespace {

constexpr size_t LIMIT = 1024;

}

TEST(HttpRequestParserTest, ReadsRequestLineHeadersAndBodyLength)
{
    // The body here has 7 of the 12 bytes announced, and the head still counts as complete.
    std::string text = "PUT /players/abcd.json?print=pretty HTTP/1.1\r\nHost: x\r\nContent-Length: 12\r\nX-Firebase-ETag:  true \r\n\r\n{\"a\":1}";
    HttpHead head = HttpRequestParser::Parse(text, LIMIT);
    ASSERT_EQ(head.outcome, HttpHead::Outcome::Complete);
    EXPECT_EQ(head.request.method, "PUT");
    EXPECT_EQ(head.request.path, "/players/abcd.json");
    EXPECT_EQ(head.request.query, "print=pretty");
    EXPECT_EQ(head.contentLength, 12u);
    // The head's length includes the empty line, so it is also the offset of the first body byte.
    EXPECT_EQ(head.headLength, text.find("{"));
    ASSERT_NE(head.request.Header("x-firebase-etag"), nullptr);
    // Header names are found whatever their case, and the spaces around the value are gone.
    EXPECT_EQ(*head.request.Header("x-firebase-etag"), "true");
    EXPECT_TRUE(head.request.keepAlive);
}

TEST(HttpRequestParserTest, WaitsForTheEndOfTheHead)
{
    EXPECT_EQ(HttpRequestParser::Parse("GET / HTTP/1.1\r\nHost: x\r\n", LIMIT).outcome, HttpHead::Outcome::Incomplete);
    EXPECT_EQ(HttpRequestParser::Parse("", LIMIT).outcome, HttpHead::Outcome::Incomplete);
    // Empty lines ahead of the request line are skipped and do not count as an empty head.
    EXPECT_EQ(HttpRequestParser::Parse("\r\n\r\nGET / HTTP/1.1\r\n\r\n", LIMIT).outcome, HttpHead::Outcome::Complete);
    // Bare line feeds end lines as well as CR LF does.
    EXPECT_EQ(HttpRequestParser::Parse("GET / HTTP/1.1\n\n", LIMIT).outcome, HttpHead::Outcome::Complete);
}

TEST(HttpRequestParserTest, KeepAliveFollowsVersionAndConnectionHeader)
{
    // HTTP/1.1 stays open unless told to close, and HTTP/1.0 closes unless told to stay. The
    // header is a list read without regard to case, so "Upgrade, Close" closes.
    struct Case {
        const char* text;
        bool keepAlive;
    } cases[] = {
        { "GET / HTTP/1.1\r\n\r\n", true },
        { "GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false },
        { "GET / HTTP/1.1\r\nConnection: Upgrade, Close\r\n\r\n", false },
        { "GET / HTTP/1.0\r\n\r\n", false },
        { "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true },
    };
    for (const auto& c : cases) {
        HttpHead head = HttpRequestParser::Parse(c.text, LIMIT);
        ASSERT_EQ(head.outcome, HttpHead::Outcome::Complete) << c.text;
        EXPECT_EQ(head.request.keepAlive, c.keepAlive) << c.text;
    }
}

TEST(HttpRequestParserTest, AbsoluteTargetsKeepOnlyPathAndQuery)
{
    HttpHead head = HttpRequestParser::Parse("GET http://127.0.0.1:8787/players.json?shallow=true HTTP/1.1\r\n\r\n", LIMIT);
    ASSERT_EQ(head.outcome, HttpHead::Outcome::Complete);
    // Scheme, host and port are dropped, so later code sees the same target as for a plain
    // request.
    EXPECT_EQ(head.request.target, "/players.json?shallow=true");
    EXPECT_EQ(head.request.path, "/players.json");
}

TEST(HttpRequestParserTest, RefusesMalformedHeads)
{
    // Most rows give 400. A well-formed but unsupported version gives 505, and a chunked body
    // without a length 411; chunked together with Content-Length is 400, because the two disagree
    // on where the body ends. Repeated lengths are refused even when equal, as in "1, 1".
    struct Case {
        std::string text;
        int status;
    } cases[] = {
        { "GARBAGE\r\n\r\n", 400 },
        { "GET /\r\n\r\n", 400 },
        { "GET  / HTTP/1.1\r\n\r\n", 400 },
        { "GET / HTTP/1.1 extra\r\n\r\n", 400 },
        { "G(T / HTTP/1.1\r\n\r\n", 400 },
        { "GET / HTTP/2.0\r\n\r\n", 505 },
        { "GET / HTTP/1.x\r\n\r\n", 400 },
        { "GET / FTP/1.1\r\n\r\n", 400 },
        { "GET * HTTP/1.1\r\n\r\n", 400 },
        { "GET /a#b HTTP/1.1\r\n\r\n", 400 },
        { std::string("GET /a\x01 HTTP/1.1\r\n\r\n"), 400 },
        { "GET / HTTP/1.1\r\nBad Header: x\r\n\r\n", 400 },
        { "GET / HTTP/1.1\r\nNoColon\r\n\r\n", 400 },
        { "GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", 400 },
        { std::string("GET / HTTP/1.1\r\nA: b\x01\r\n\r\n"), 400 },
        { "GET / HTTP/1.1\r\nA: b\rc\r\n\r\n", 400 },
        { "PUT / HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400 },
        { "PUT / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400 },
        { "PUT / HTTP/1.1\r\nContent-Length: 1, 1\r\n\r\n", 400 },
        { "PUT / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400 },
        { "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 411 },
        { "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400 },
    };
    for (const auto& c : cases) {
        HttpHead head = HttpRequestParser::Parse(c.text, LIMIT);
        EXPECT_EQ(head.outcome, HttpHead::Outcome::Invalid) << c.text;
        EXPECT_EQ(head.errorStatus, c.status) << c.text;
    }
}

TEST(HttpRequestParserTest, RefusesHeadsOverTheSizeLimitEvenBeforeTheyEnd)
{
    // The value alone fills the limit and no empty line follows. Answering Incomplete here would
    // let a sender make the buffer grow without end.
    std::string longHeader = "GET / HTTP/1.1\r\nX: " + std::string(LIMIT, 'a');
    EXPECT_EQ(HttpRequestParser::Parse(longHeader, LIMIT).errorStatus, 431);
    EXPECT_EQ(HttpRequestParser::Parse(longHeader + "\r\n\r\n", LIMIT).errorStatus, 431);
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 101; ++i)
        manyHeaders += "A: b\r\n";
    // The 101 headers take 606 bytes, far below the 64 KiB allowed here, so it is their number
    // that is refused.
    EXPECT_EQ(HttpRequestParser::Parse(manyHeaders + "\r\n", 64 * 1024).errorStatus, 431);
}

TEST(HttpRequestParserTest, HugeContentLengthDoesNotOverflow)
{
    HttpHead head = HttpRequestParser::Parse("PUT / HTTP/1.1\r\nContent-Length: 99999999999999999999999999\r\n\r\n", LIMIT);
    ASSERT_EQ(head.outcome, HttpHead::Outcome::Complete);
    // The length stops at the largest size_t. Wrapping round could give a small number, and the
    // rest of the body would then be taken for the next request.
    EXPECT_EQ(head.contentLength, std::numeric_limits<size_t>::max());
}

}
