#include "server/HttpServer.h"
#include "tests/server/TestHttpClient.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <random>
#include <thread>

namespace Server {

using namespace std::chrono_literals;
using TestSupport::TestHttpClient;
using TestSupport::TestResponse;

// An HttpServer with a handler that describes the request it got, and short time-outs.
class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override { Start({}); }

    // Replaces the current server. An option that still equals its default counts as not chosen
    // and gets the short test value, so a test sets only what it cares about; the number of worker
    // threads is always 2.
    void Start(HttpServerOptions options)
    {
        server.reset();
        options.workerThreads = 2;
        if (options.requestTimeout == HttpServerOptions().requestTimeout)
            options.requestTimeout = 300ms;
        if (options.idleTimeout == HttpServerOptions().idleTimeout)
            options.idleTimeout = 300ms;
        if (options.maxBodyBytes == HttpServerOptions().maxBodyBytes)
            options.maxBodyBytes = 64 * 1024;
        // Runs on the server's threads. The count goes up before the throw, so failed requests are
        // counted too.
        auto handler = [this](const HttpRequest& request) {
            ++handled;
            if (request.path == "/throw")
                throw std::runtime_error("boom");
            nlohmann::json description = { { "method", request.method }, { "target", request.target }, { "bodyBytes", request.body.size() } };
            return HttpResponse::Json(200, description.dump());
        };
        auto started = HttpServer::Start(options, handler, nullptr);
        ASSERT_TRUE(started.HasValue()) << started.GetError().message;
        server = std::move(started.Value());
    }

    // Takes the port of the server running now, so clients must be made after a test's own call to
    // Start.
    TestHttpClient Client() { return TestHttpClient(server->Port()); }

    std::unique_ptr<HttpServer> server;
    // Atomic because the handler raises it on server threads while the test thread reads it.
    std::atomic<int> handled { 0 };
};

TEST_F(HttpServerTest, KeepAliveServesSeveralRequestsOnOneConnection)
{
    TestHttpClient client = Client();
    ASSERT_TRUE(client.Connect());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(client.SendRaw("PUT /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"));
        auto response = client.ReadResponse();
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 200);
        EXPECT_EQ(response->Json()["bodyBytes"], 3);
        EXPECT_EQ(response->Header("connection"), "keep-alive");
    }
    // The 50 ms stay well below the 300 ms idle time-out, so a close in that span would mean the
    // server ended the connection after an answer.
    EXPECT_FALSE(client.WaitForClose(50ms));
}

TEST_F(HttpServerTest, PipelinedRequestsAreAnsweredInOrder)
{
    TestHttpClient client = Client();
    // All three requests go out in one piece, and the body "ab" runs straight into the next GET.
    // Only the declared length of 2 tells the server where the third request begins.
    ASSERT_TRUE(client.SendRaw("GET /1 HTTP/1.1\r\n\r\nPUT /2 HTTP/1.1\r\nContent-Length: 2\r\n\r\nabGET /3 HTTP/1.1\r\nConnection: close\r\n\r\n"));
    for (const char* target : { "/1", "/2", "/3" }) {
        auto response = client.ReadResponse();
        ASSERT_TRUE(response.has_value()) << target;
        EXPECT_EQ(response->Json()["target"], target);
    }
    // The last request asked for the close, which must come after its answer and not cut off the
    // earlier ones.
    EXPECT_TRUE(client.WaitForClose(1s));
}

TEST_F(HttpServerTest, MalformedRequestsGetAnErrorAndTheConnectionCloses)
{
    struct Case {
        std::string bytes;
        int status;
    } cases[] = {
        { "GARBAGE\r\n\r\n", 400 },
        { "GET / HTTP/2.0\r\n\r\n", 505 },
        { "GET / HTTP/1.1\r\nBad Header: x\r\n\r\n", 400 },
        { "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 411 },
        { "PUT / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd", 400 },
        { std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400 },
        { "GET / HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", 431 },
    };
    for (const auto& c : cases) {
        TestHttpClient client = Client();
        ASSERT_TRUE(client.SendRaw(c.bytes));
        auto response = client.ReadResponse();
        ASSERT_TRUE(response.has_value()) << c.bytes.substr(0, 30);
        EXPECT_EQ(response->status, c.status) << c.bytes.substr(0, 30);
        EXPECT_EQ(response->Header("connection"), "close");
        EXPECT_TRUE(response->Json().contains("error"));
        EXPECT_TRUE(client.WaitForClose(3s)) << c.bytes.substr(0, 30);
    }
    EXPECT_EQ(handled, 0);
}

TEST_F(HttpServerTest, DeclaredBodyOverTheLimitIsRefusedBeforeItIsSent)
{
    TestHttpClient client = Client();
    // The declared size is far over the fixture's 64 KiB limit. No body byte is ever sent, so the
    // refusal can only rest on the header.
    ASSERT_TRUE(client.SendRaw("PUT /x HTTP/1.1\r\nContent-Length: 1000000000\r\n\r\n"));
    auto response = client.ReadResponse(5s);
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 413);
    EXPECT_EQ(handled, 0);

    // A client that sends the body anyway still gets the answer, not a reset connection.
    TestHttpClient eager = Client();
    std::string head = "PUT /x HTTP/1.1\r\nContent-Length: 4000000\r\n\r\n";
    // Closing a socket with unread input can make the system reset the connection, and the client
    // may then lose the answer. Sending 200,000 of the 4,000,000 declared bytes creates just that
    // unread input.
    ASSERT_TRUE(eager.SendRaw(head + std::string(200000, 'x')));
    auto eagerResponse = eager.ReadResponse(5s);
    ASSERT_TRUE(eagerResponse.has_value());
    EXPECT_EQ(eagerResponse->status, 413);
}

TEST_F(HttpServerTest, ExpectContinueGetsAnInterimAnswerBeforeTheBody)
{
    TestHttpClient client = Client();
    ASSERT_TRUE(client.SendRaw("PUT /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n"));
    // The client holds its body back until this interim 100 arrives; the real answer follows on
    // the same connection once the 5 bytes are in.
    auto interim = client.ReadResponse();
    ASSERT_TRUE(interim.has_value());
    EXPECT_EQ(interim->status, 100);
    ASSERT_TRUE(client.SendRaw("hello"));
    auto response = client.ReadResponse();
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->Json()["bodyBytes"], 5);

    TestHttpClient refused = Client();
    ASSERT_TRUE(refused.SendRaw("PUT /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 99999999\r\n\r\n"));
    // The first answer is already the 413. A 100 here would invite a body the server will not
    // take.
    auto tooLarge = refused.ReadResponse();
    ASSERT_TRUE(tooLarge.has_value());
    EXPECT_EQ(tooLarge->status, 413);
}

TEST_F(HttpServerTest, SlowRequestsTimeOutWith408)
{
    // One client stops inside the head and the other after 3 of 10 body bytes. Both are under way
    // before either answer is read, so their time-outs run side by side.
    TestHttpClient slowHead = Client();
    ASSERT_TRUE(slowHead.SendRaw("GET /x HTTP/1.1\r\nHost: a"));
    TestHttpClient slowBody = Client();
    ASSERT_TRUE(slowBody.SendRaw("PUT /x HTTP/1.1\r\nContent-Length: 10\r\n\r\nabc"));
    for (TestHttpClient* client : { &slowHead, &slowBody }) {
        auto response = client->ReadResponse(5s);
        ASSERT_TRUE(response.has_value());
        EXPECT_EQ(response->status, 408);
        EXPECT_TRUE(client->WaitForClose(3s));
    }
    EXPECT_EQ(handled, 0);
}

TEST_F(HttpServerTest, IdleConnectionsAreClosedAfterTheIdleTimeout)
{
    TestHttpClient client = Client();
    ASSERT_TRUE(client.Connect());
    // Nothing was sent, so there is no request to answer with 408; the connection simply closes.
    EXPECT_TRUE(client.WaitForClose(5s));
}

TEST_F(HttpServerTest, Http10ClosesUnlessAskedToKeepAlive)
{
    TestHttpClient client = Client();
    ASSERT_TRUE(client.SendRaw("GET /x HTTP/1.0\r\n\r\n"));
    auto response = client.ReadResponse();
    ASSERT_TRUE(response.has_value());
    EXPECT_EQ(response->status, 200);
    EXPECT_TRUE(client.WaitForClose(3s));

    TestHttpClient keeping = Client();
    // With the header, a 1.0 connection has to carry a second request, which is sent only after
    // the first answer has been read.
    ASSERT_TRUE(keeping.SendRaw("GET /x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    ASSERT_TRUE(keeping.ReadResponse().has_value());
    ASSERT_TRUE(keeping.SendRaw("GET /y HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    auto second = keeping.ReadResponse();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->Json()["target"], "/y");
}

TEST_F(HttpServerTest, HeadResponsesCarryNoBody)
{
    TestHttpClient client = Client();
    // The GET behind the HEAD exposes stray body bytes: they would be read as the start of the
    // second answer.
    ASSERT_TRUE(client.SendRaw("HEAD /x HTTP/1.1\r\n\r\nGET /y HTTP/1.1\r\n\r\n"));
    // The true tells the client to expect no body; otherwise it would wait for the bytes that the
    // length header announces.
    auto head = client.ReadResponse(5s, true);
    ASSERT_TRUE(head.has_value());
    EXPECT_NE(head->Header("content-length"), "0");
    auto next = client.ReadResponse();
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->Json()["target"], "/y");
}

TEST_F(HttpServerTest, HandlerFailuresAnswer500AndTheServerGoesOn)
{
    TestHttpClient client = Client();
    // The exception must end as an answer and not take a worker thread with it, which the next
    // request confirms.
    EXPECT_EQ(client.Get("/throw").status, 500);
    EXPECT_EQ(client.Get("/fine").status, 200);
}

TEST_F(HttpServerTest, RandomGarbageNeverStopsTheServer)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int i = 0; i < 60; ++i) {
        TestHttpClient client = Client();
        std::string garbage(size_t(random() % 3000 + 1), '\0');
        for (char& c : garbage)
            c = char(random() % 256);
        // Every third round puts a valid head with a length from 0 to 99 in front. The noise then
        // gets past the head into body reading, and what is left over is parsed as a next request.
        if (i % 3 == 0)
            garbage = "PUT /x HTTP/1.1\r\nContent-Length: " + std::to_string(random() % 100) + "\r\n\r\n" + garbage;
        client.SendRaw(garbage);
        // Even rounds give the server up to 100 ms to answer; odd rounds drop the client at once,
        // so the server also meets connections that vanish. The answers themselves do not matter.
        if (i % 2 == 0)
            client.ReadResponse(100ms);
    }
    TestHttpClient client = Client();
    EXPECT_EQ(client.Get("/after").status, 200);
}

TEST_F(HttpServerTest, ManyClientsAreServedAtOnce)
{
    // 24 connections share 2 worker threads, so a server that tied a worker to one connection
    // would leave most clients waiting.
    constexpr int CLIENTS = 24;
    constexpr int REQUESTS = 25;
    std::atomic<int> ok { 0 };
    std::vector<std::thread> threads;
    for (int c = 0; c < CLIENTS; ++c) {
        // The client number is copied because the loop changes it while the threads run; the rest
        // outlives them, as they are joined below.
        threads.emplace_back([&, c] {
            TestHttpClient client = Client();
            for (int i = 0; i < REQUESTS; ++i) {
                // Each target is used once, so an answer delivered to the wrong connection is not
                // counted. Bodies grow from 0 to 2400 bytes.
                std::string target = "/c" + std::to_string(c) + "/" + std::to_string(i);
                TestResponse response = client.Put(target, std::string(size_t(i * 100), 'x'));
                if (response.status == 200 && response.Json()["target"] == target && response.Json()["bodyBytes"] == i * 100)
                    ++ok;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // A single lost, mixed-up or failed answer leaves the count below 24 * 25 = 600.
    EXPECT_EQ(ok, CLIENTS * REQUESTS);
}

TEST_F(HttpServerTest, AtTheConnectionLimitTheLongestWaitingGivesWayAndOnlyBusyOnesGet503)
{
    HttpServerOptions options;
    options.maxConnections = 2;
    // One event thread, so that one thread sees every connection and gives way in age order.
    options.eventThreads = 1;
    // Long enough that a connection closing within the next second was closed for the limit and
    // not for being idle.
    options.idleTimeout = 5s;
    Start(options);
    TestHttpClient oldest = Client();
    ASSERT_EQ(oldest.Get("/a").status, 200);
    // The pauses give the connections clearly different waiting times, so it is certain which has
    // waited longest.
    std::this_thread::sleep_for(20ms);
    TestHttpClient younger = Client();
    ASSERT_TRUE(younger.Connect());
    std::this_thread::sleep_for(20ms);
    TestHttpClient newcomer = Client();
    EXPECT_EQ(newcomer.Get("/b").status, 200);
    // Both places were taken when the newcomer came. The connection whose answer lay furthest back
    // gave way, and the younger one, which had not sent anything yet, still works.
    EXPECT_TRUE(oldest.WaitForClose(1s));
    EXPECT_TRUE(younger.SendRaw("GET /c HTTP/1.1\r\n\r\n"));
    auto kept = younger.ReadResponse();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->status, 200);

    // Connections whose bodies are arriving are busy and never give way.
    TestHttpClient first = Client();
    // Two of four body bytes leave the request unfinished. Once the second client does the same,
    // both places are held by busy connections.
    ASSERT_TRUE(first.SendRaw("PUT /d HTTP/1.1\r\nContent-Length: 4\r\n\r\nab"));
    std::this_thread::sleep_for(20ms);
    TestHttpClient second = Client();
    ASSERT_TRUE(second.SendRaw("PUT /e HTTP/1.1\r\nContent-Length: 4\r\n\r\nab"));
    std::this_thread::sleep_for(20ms);
    TestHttpClient refused = Client();
    // This client sends nothing: the 503 comes for the connection itself, before any request.
    ASSERT_TRUE(refused.Connect());
    auto busy = refused.ReadResponse(3s);
    ASSERT_TRUE(busy.has_value());
    EXPECT_EQ(busy->status, 503);
    // Turning a newcomer away must not disturb the busy ones; the missing two bytes complete the
    // body of 4.
    ASSERT_TRUE(first.SendRaw("cd"));
    auto answered = first.ReadResponse();
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->Json()["bodyBytes"], 4);
}

TEST_F(HttpServerTest, HalfSentHeadsTimeOutSoonerThanSlowBodies)
{
    HttpServerOptions options;
    // The two limits lie far apart, so the time at which an answer comes shows which one applied.
    options.headTimeout = 200ms;
    options.requestTimeout = 2s;
    Start(options);
    TestHttpClient halfHead = Client();
    ASSERT_TRUE(halfHead.SendRaw("GET /x HTTP/1.1\r\nHost: a"));
    TestHttpClient slowBody = Client();
    ASSERT_TRUE(slowBody.SendRaw("PUT /x HTTP/1.1\r\nContent-Length: 4\r\n\r\nab"));
    // Waiting at most 1 s keeps this below the 2 s request time-out, so only the 200 ms head limit
    // can explain a 408 here.
    auto cut = halfHead.ReadResponse(1s);
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->status, 408);
    EXPECT_TRUE(halfHead.WaitForClose(3s));
    // The body had ten times the head's allowance and is still welcome.
    std::this_thread::sleep_for(300ms);
    // By now the body has been waiting for about half a second, beyond the head's limit but well
    // within its own.
    ASSERT_TRUE(slowBody.SendRaw("cd"));
    auto answered = slowBody.ReadResponse();
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->status, 200);
}

TEST_F(HttpServerTest, AThousandHeldConnectionsDoNotBlockANewClient)
{
    // Each connection takes a descriptor on both ends, all in this process.
    rlimit limit {};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < 4096 && limit.rlim_max >= 4096) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8192);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < 4096)
        GTEST_SKIP() << "needs 4096 descriptors, the limit is " << limit.rlim_cur;
    HttpServerOptions options;
    options.idleTimeout = 10s;
    options.headTimeout = 10s;
    Start(options);
    // Half of them idle, half of them with a head that never ends.
    std::vector<std::unique_ptr<TestHttpClient>> held;
    for (int i = 0; i < 1000; ++i) {
        held.push_back(std::make_unique<TestHttpClient>(server->Port()));
        ASSERT_TRUE(i % 2 == 0 ? held.back()->Connect() : held.back()->SendRaw("GET /held HTTP/1.1\r\nHost: a")) << i;
    }
    TestHttpClient newcomer = Client();
    EXPECT_EQ(newcomer.Get("/new").status, 200);
    ASSERT_TRUE(held.front()->SendRaw("GET /idle HTTP/1.1\r\n\r\n"));
    auto answered = held.front()->ReadResponse();
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->Json()["target"], "/idle");
    EXPECT_EQ(handled, 2);
}

TEST_F(HttpServerTest, LargeBodiesBeyondTheSharedBudgetGet503)
{
    HttpServerOptions options;
    // One body of 60000 fits both limits, but two need 120000 of the shared 100000. The refusal is
    // therefore 503, a passing shortage, and not 413.
    options.maxBodyBytes = 60000;
    options.maxBufferedBodyBytes = 100000;
    Start(options);
    TestHttpClient first = Client();
    // Only 3 bytes arrive, yet the whole declared 60000 must be set aside, or the second request
    // would still seem to fit.
    ASSERT_TRUE(first.SendRaw("PUT /a HTTP/1.1\r\nContent-Length: 60000\r\n\r\nabc"));
    // The two connections may be served by different event threads; the first head is read
    // and its body's share reserved before the second one arrives.
    std::this_thread::sleep_for(100ms);
    TestHttpClient second = Client();
    ASSERT_TRUE(second.SendRaw("PUT /b HTTP/1.1\r\nContent-Length: 60000\r\n\r\n"));
    auto refused = second.ReadResponse();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 503);

    // Once the first body is in and answered, its share of the budget is free again.
    ASSERT_TRUE(first.SendRaw(std::string(59997, 'x')));
    auto answered = first.ReadResponse();
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->status, 200);
    TestHttpClient third = Client();
    EXPECT_EQ(third.Put("/c", std::string(60000, 'y')).status, 200);
}

TEST_F(HttpServerTest, StopClosesOpenConnections)
{
    // One connection has sent nothing and the other is inside a head, so stopping has to end both
    // kinds without waiting for their time-outs.
    TestHttpClient idle = Client();
    ASSERT_TRUE(idle.Connect());
    TestHttpClient partial = Client();
    ASSERT_TRUE(partial.SendRaw("GET /x HTTP/1.1\r\n"));
    // Lets the server take in both connections before it is stopped.
    std::this_thread::sleep_for(50ms);
    server->Stop();
    EXPECT_TRUE(idle.WaitForClose(1s));
    EXPECT_TRUE(partial.WaitForClose(1s));
    // Stopping again must do no harm, as an owner may stop the server more than once.
    server->Stop();
}

TEST_F(HttpServerTest, RequestsSentBeforeServeAreAnsweredOnceItRuns)
{
    auto listening = HttpServer::Listen({});
    ASSERT_TRUE(listening.HasValue()) << listening.GetError().message;
    TestHttpClient early((*listening)->Port());
    ASSERT_TRUE(early.SendRaw("GET /early HTTP/1.1\r\n\r\n"));
    EXPECT_FALSE(early.ReadResponse(100ms).has_value());
    (*listening)->Serve([](const HttpRequest& request) { return HttpResponse::Json(200, "\"" + request.path + "\""); }, nullptr);
    auto answer = early.ReadResponse();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->body, "\"/early\"");
}

TEST_F(HttpServerTest, StopWithoutServeReleasesThePort)
{
    auto listening = HttpServer::Listen({});
    ASSERT_TRUE(listening.HasValue()) << listening.GetError().message;
    HttpServerOptions options;
    options.port = (*listening)->Port();
    (*listening)->Stop();
    (*listening)->Stop();
    auto again = HttpServer::Start(
        options, [](const HttpRequest&) { return HttpResponse(); }, nullptr);
    EXPECT_TRUE(again.HasValue());
}

TEST_F(HttpServerTest, ListeningOnATakenPortFails)
{
    HttpServerOptions options;
    options.port = server->Port();
    auto second = HttpServer::Start(
        options, [](const HttpRequest&) { return HttpResponse(); }, nullptr);
    EXPECT_FALSE(second.HasValue());
}

}
