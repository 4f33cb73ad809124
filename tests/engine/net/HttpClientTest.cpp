/*
 * Drives HttpClient over real loopback connections and checks what reaches a request's Then and
 * Catch callbacks. Transfers progress on their own while callbacks run inside Poll, so a test
 * starts requests, waits for a completion, polls, and then reads what the callbacks recorded. The
 * fixture's Track and Drain wrap that cycle around a scripted server. Tests that cancel or shut
 * down first wait until the server has recorded the requests, so that there is something in flight
 * to drop. The last two tests leave the fixture: one lets the frame loop poll the shared client,
 * the other talks to the players server.
 */
#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Time.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/FrameLoop.h"
#include "server/PlayersServer.h"
#include "tests/engine/core/ThreadNames.h"
#include "tests/engine/net/FakeHttpServer.h"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <unistd.h>

using namespace Engine;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using TestSupport::FakeHttpServer;
using TestSupport::FakeReply;
using TestSupport::RefusingPort;

namespace {

// Small enough to send a body of exactly this size (delivered) and one of 4097 bytes (refused).
// The expected messages spell out 4096, so they change with it.
constexpr std::size_t LIMIT = 4096;

// The 10 s total timeout lies below Drain's 20 s deadline, so a stuck transfer ends as a reported
// error before Drain gives up.
HttpSettings TestSettings()
{
    HttpSettings settings;
    settings.connectTimeout = 2000ms;
    settings.totalTimeout = 10s;
    settings.maxResponseBytes = LIMIT;
    return settings;
}

// What one request's callbacks saw, and in which poll.
struct Outcome {
    std::optional<HttpResponse> response;
    std::optional<HttpError> error;
    // Counts both callbacks together: 1 means that exactly one of them ran, once.
    int calls = 0;
    // The fixture's poll counter when the callback ran. Drain counts before it polls, so a
    // delivery in its first poll stores 1.
    long long poll = 0;
};

// Waits (boundedly) for something another thread does.
bool Eventually(const std::function<bool()>& condition)
{
    // The condition is tested before the first sleep, so one that already holds costs no time;
    // otherwise this gives up after about 5 s.
    for (int i = 0; i < 500 && !condition(); ++i)
        std::this_thread::sleep_for(10ms);
    // Asked once more, so that a change during the last sleep still counts. The condition
    // therefore runs repeatedly and must have no side effects.
    return condition();
}

// Googletest builds a new fixture for each test, so the request counts and closed connections of
// the server start at zero in each.
class HttpClientTest : public ::testing::Test {
protected:
    // The outcome is shared with both callbacks, which may run long after this returns. They also
    // read `polls` through `this`, so they must not run once the fixture is gone.
    std::shared_ptr<Outcome> Track(HttpPromise promise)
    {
        auto outcome = std::make_shared<Outcome>();
        promise
            .Then([this, outcome](const HttpResponse& response) {
                outcome->response = response;
                outcome->poll = polls;
                ++outcome->calls;
            })
            .Catch([this, outcome](const HttpError& error) {
                outcome->error = error;
                outcome->poll = polls;
                ++outcome->calls;
            });
        return outcome;
    }

    // Polls, waiting for the network between polls, until nothing is pending.
    void Drain()
    {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (client.PendingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            // The result is ignored: after a timeout the loop polls anyway and tries again.
            client.WaitForCompletion(100ms);
            // Counted before Poll, so callbacks see the number of the poll they run in, and a
            // request delivered by a later poll gets a larger one.
            ++polls;
            client.Poll();
        }
        // A fatal assertion in a helper leaves just the helper, so the tests still check their
        // outcomes themselves.
        ASSERT_EQ(client.PendingCount(), 0) << "requests never finished";
    }

    // Declared before the client, so the client closes its connections before the server stops.
    FakeHttpServer server;
    HttpClient client { TestSettings() };
    long long polls = 0;
};

}

TEST_F(HttpClientTest, GetDeliversStatusBodyAndHeaders)
{
    server.On("/players/abcd.json", FakeReply::Respond(200, R"({"name":"abcd"})", { { "ETag", "\"7fK2\"" }, { "Content-Type", "application/json" } }));
    auto outcome = Track(client.Get(server.Url("/players/abcd.json"), { { "X-Firebase-ETag", "true" } }));
    // Nothing has polled yet: the request counts from the moment Get returns.
    EXPECT_EQ(client.PendingCount(), 1);
    EXPECT_EQ(client.PendingRequests(), std::vector<std::string> { "GET " + server.Url("/players/abcd.json") });
    Drain();

    ASSERT_EQ(outcome->calls, 1);
    ASSERT_TRUE(outcome->response);
    EXPECT_EQ(outcome->response->status, 200);
    EXPECT_EQ(outcome->response->body, R"({"name":"abcd"})");
    // Lookups ignore case, whichever way the server wrote the name, and a missing header is
    // nullopt rather than an empty string.
    EXPECT_EQ(outcome->response->Header("etag"), "\"7fK2\"");
    EXPECT_EQ(outcome->response->Header("CONTENT-TYPE"), "application/json");
    EXPECT_EQ(outcome->response->Header("X-Missing"), std::nullopt);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/players/abcd.json");
    EXPECT_EQ(requests[0].Header("x-firebase-etag"), "true");
}

TEST_F(HttpClientTest, TransfersRunOnAThreadNamedForTheClient)
{
    server.On("/players.json", FakeReply::Respond(200, "null"));
    auto outcome = Track(client.Get(server.Url("/players.json")));
    Drain();
    ASSERT_EQ(outcome->calls, 1);
    // Checked after a finished transfer and while the client is still alive, so its thread must
    // exist at this point.
    EXPECT_THAT(TestSupport::ThreadNames(), Contains("http-client"));
}

TEST_F(HttpClientTest, PutSendsTheJsonBodyAndTheExtraHeaders)
{
    // Large enough that libcurl would ask for "100 Continue" and send it in many pieces.
    std::string body = R"({"name":"abcd","guid":")" + std::string(200000, 'g') + R"(","likes":1,"time":2.5})";
    server.On("/players/abcd.json", FakeReply::Respond(200, "ok"));
    auto outcome = Track(client.Put(server.Url("/players/abcd.json"), body, { { "if-match", "\"7fK2\"" } }));
    Drain();

    ASSERT_TRUE(outcome->response) << outcome->error->message;
    EXPECT_EQ(outcome->response->status, 200);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "PUT");
    // Compares the whole body of over 200000 bytes, so a lost, repeated or reordered piece shows.
    EXPECT_EQ(requests[0].body, body);
    // The test did not pass this header; Put adds it by itself.
    EXPECT_EQ(requests[0].Header("content-type"), "application/json");
    EXPECT_EQ(requests[0].Header("if-match"), "\"7fK2\"");
    // Without an Expect header the client does not hold the body back for an interim response.
    EXPECT_EQ(requests[0].Header("expect"), "");
}

// An HTTP error status is still an answer: Catch is for requests that got no complete response,
// and judging the status is left to the caller.
TEST_F(HttpClientTest, EveryCompleteResponseGoesToThenWhateverItsStatus)
{
    struct Case {
        const char* target;
        FakeReply reply;
        long status;
        std::string body;
    };
    // The garbage row holds a control byte and a byte that is invalid in UTF-8, to show that
    // bodies pass through unchanged. The last row is exactly at the limit, which is still allowed.
    const Case cases[] = {
        { "/error", FakeReply::Respond(500, R"({"error":"internal"})"), 500, R"({"error":"internal"})" },
        { "/garbage", FakeReply::Respond(200, "<<not json\x01\xff>>"), 200, "<<not json\x01\xff>>" },
        { "/moved", FakeReply::Respond(302, "", { { "Location", "/elsewhere" } }), 302, "" },
        { "/at-limit", FakeReply::Respond(200, std::string(LIMIT, 'x')), 200, std::string(LIMIT, 'x') },
    };
    std::vector<std::shared_ptr<Outcome>> outcomes;
    // All requests start before the first poll, so they are in flight together. Outcomes keep the
    // order of the rows, which lets the loop below match them by index.
    for (auto& row : cases) {
        server.On(row.target, row.reply);
        outcomes.push_back(Track(client.Get(server.Url(row.target))));
    }
    Drain();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].target);
        ASSERT_TRUE(outcomes[i]->response) << outcomes[i]->error->message;
        EXPECT_EQ(outcomes[i]->calls, 1);
        EXPECT_EQ(outcomes[i]->response->status, cases[i].status);
        EXPECT_EQ(outcomes[i]->response->body, cases[i].body);
    }
    // Index 2 is the "/moved" row; a row inserted before it shifts this.
    EXPECT_EQ(outcomes[2]->response->Header("location"), "/elsewhere");
    // The redirect was not followed.
    EXPECT_EQ(server.Requests().size(), std::size(cases));
}

TEST_F(HttpClientTest, RequestsWithoutACompleteResponseFailWithTheirCause)
{
    RefusingPort refusing;
    std::string refusedUrl = "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/players.json";
    struct Case {
        const char* name;
        std::string url;
        HttpHeaders headers;
        HttpErrorKind kind;
        std::string message; // the whole message, or its start when the detail is libcurl's
        bool exact;
    };
    // Nothing is sent at all, so only the total timeout can end this request: the connection
    // itself succeeds.
    server.On("/headers-never-come", { "", FakeReply::End::Hang });
    // Announces 100 body bytes, sends 4 and falls silent. Having received headers does not save
    // the request from the total timeout.
    server.On("/body-never-ends", { "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"na", FakeReply::End::Hang });
    // The announced length is 4097, one byte over the limit.
    server.On("/announced-too-large", FakeReply::Respond(200, std::string(LIMIT + 1, 'x')));
    // No length is announced, so the excess can only be noticed by counting the bytes as they
    // arrive.
    server.On("/streamed-too-large", { "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", FakeReply::End::Stream });
    // Breaks off after 10 of the 1000 announced bytes. This row resets the connection and the next
    // closes it in order; both must count as a lost connection, not as a short but complete
    // response.
    server.On("/reset-mid-body", { "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"name\":\"a", FakeReply::End::Reset });
    server.On("/closed-mid-body", { "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"name\":\"a", FakeReply::End::Close });
    std::string prefix = "GET http://127.0.0.1:" + std::to_string(server.Port());
    // The last row puts a line break into a header value, which on the wire would begin a second
    // header line. The client has to refuse it by itself, and the message names the header without
    // repeating its value.
    const Case cases[] = {
        { "refused, query kept out", refusedUrl + "?auth=secret", {}, HttpErrorKind::Transport, "GET " + refusedUrl + ": cannot connect (", false },
        { "headers never come", server.Url("/headers-never-come"), {}, HttpErrorKind::TimedOut, prefix + "/headers-never-come: timed out (", false },
        { "body never ends", server.Url("/body-never-ends"), {}, HttpErrorKind::TimedOut, prefix + "/body-never-ends: timed out (", false },
        { "announced too large", server.Url("/announced-too-large"), {}, HttpErrorKind::TooLarge, prefix + "/announced-too-large: response larger than the limit of 4096 bytes", true },
        { "streamed too large", server.Url("/streamed-too-large"), {}, HttpErrorKind::TooLarge, prefix + "/streamed-too-large: response larger than the limit of 4096 bytes", true },
        { "reset mid-body", server.Url("/reset-mid-body"), {}, HttpErrorKind::Transport, prefix + "/reset-mid-body: connection lost (", false },
        { "closed mid-body", server.Url("/closed-mid-body"), {}, HttpErrorKind::Transport, prefix + "/closed-mid-body: connection lost (", false },
        { "not http", "gopher://127.0.0.1/x", {}, HttpErrorKind::Transport, "GET gopher://127.0.0.1/x: bad URL (", false },
        { "header smuggling", server.Url("/smuggle"), { { "X-Name", "a\r\nHost: elsewhere" } }, HttpErrorKind::Transport, prefix + "/smuggle: bad request header 'X-Name'", true },
    };
    HttpSettings settings = TestSettings();
    // Short, because the two hanging rows each use it up in full. It is set before the requests
    // start so that they run under it.
    settings.totalTimeout = 400ms;
    client.SetSettings(settings);
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (auto& row : cases)
        outcomes.push_back(Track(client.Get(row.url, row.headers)));
    Drain();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        ASSERT_TRUE(outcomes[i]->error) << "status " << outcomes[i]->response->status;
        EXPECT_EQ(outcomes[i]->calls, 1);
        EXPECT_EQ(outcomes[i]->error->kind, cases[i].kind);
        if (cases[i].exact)
            EXPECT_EQ(outcomes[i]->error->message, cases[i].message);
        else
            EXPECT_THAT(outcomes[i]->error->message, StartsWith(cases[i].message));
        // Covers the detail in parentheses too, which StartsWith leaves unchecked. Only the first
        // row has the word in its URL.
        EXPECT_THAT(outcomes[i]->error->message, ::testing::Not(HasSubstr("secret")));
    }
    // The request with the bad header must fail before anything is sent, so the server never sees
    // its target.
    for (auto& request : server.Requests())
        EXPECT_NE(request.target, "/smuggle");
    // The client gave up on the three connections the server kept open, and closed them.
    EXPECT_TRUE(Eventually([&] { return server.ClosedByClient() == 3; })) << server.ClosedByClient();
}

TEST_F(HttpClientTest, CancelledRequestsRunNoCallbackAndTheClientStaysUsable)
{
    server.On("/hang", { "", FakeReply::End::Hang });
    server.On("/fast", FakeReply::Respond(200, "fast"));
    auto hanging = Track(client.Get(server.Url("/hang")));
    auto fast = Track(client.Get(server.Url("/fast")));
    // Cancelling earlier could drop requests that were never sent, which would prove less.
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 2; }));
    // From here the fast result is finished but undelivered, since nothing has polled, while the
    // other request is still running. CancelAll has to drop both kinds.
    ASSERT_TRUE(client.WaitForCompletion(5s));
    client.CancelAll();
    EXPECT_EQ(client.PendingCount(), 0);
    // Any result left behind by the cancel would be delivered by one of these polls.
    for (int i = 0; i < 5; ++i)
        client.Poll();
    EXPECT_EQ(hanging->calls + fast->calls, 0);
    // Just the hanging connection counts here; the server itself closes the fast one after its
    // reply.
    EXPECT_TRUE(Eventually([&] { return server.ClosedByClient() == 1; }));

    // A callback that cancels everything stops the other results of the same poll.
    int calls = 0;
    for (int i = 0; i < 2; ++i)
        client.Get(server.Url("/fast")).Then([&](const HttpResponse&) {
            ++calls;
            client.CancelAll();
        });
    // Two requests from the first half plus these two. Whether their results then arrive in one
    // poll or in two, the first callback cancels the other, so one call is expected either way.
    ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 4; }));
    Drain();
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpClientTest, ACallbackMayStartTheNextRequest)
{
    server.On("/players/abcd.json", FakeReply::Respond(200, R"({"likes":1})"));
    std::shared_ptr<Outcome> second;
    long long firstPoll = 0;
    client.Get(server.Url("/players/abcd.json")).Then([&](const HttpResponse&) {
        firstPoll = polls;
        second = Track(client.Put(server.Url("/players/abcd.json"), R"({"likes":2})"));
        // The request being delivered no longer counts as pending; the 1 is the Put started just
        // above.
        EXPECT_EQ(client.PendingCount(), 1);
    });
    // The Put keeps the pending count above zero after the first delivery, so the same Drain
    // carries on until it finishes too.
    Drain();
    ASSERT_TRUE(second);
    ASSERT_TRUE(second->response);
    // Strictly greater: a request started in a callback is never delivered by the poll that ran
    // this callback.
    EXPECT_GT(second->poll, firstPoll);
    EXPECT_EQ(server.Requests().back().body, R"({"likes":2})");
}

// A back-off: the request counts as pending at once, reaches the server only after its delay,
// and a cancel while it waits drops it unsent.
TEST_F(HttpClientTest, ADelayedGetIsPendingAtOnceAndSentOnlyAfterItsDelay)
{
    server.On("/later", FakeReply::Respond(200, "later"));
    // Taken before Get, so the measured time covers the whole delay. Only a lower bound is
    // checked, as a slow machine may take longer.
    auto started = std::chrono::steady_clock::now();
    auto outcome = Track(client.Get(server.Url("/later"), {}, 300ms));
    EXPECT_EQ(client.PendingCount(), 1);
    Drain();
    ASSERT_TRUE(outcome->response);
    EXPECT_EQ(outcome->response->body, "later");
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);

    auto cancelled = Track(client.Get(server.Url("/later"), {}, 200ms));
    client.CancelAll();
    // Twice the delay, so a request that survived the cancel would have reached the server by now.
    std::this_thread::sleep_for(400ms);
    for (int i = 0; i < 3; ++i)
        client.Poll();
    EXPECT_EQ(cancelled->calls, 0);
    // The one request is from the first half; the cancelled one was never sent.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpClientTest, ShutdownWithRequestsInFlightRunsNoCallback)
{
    server.On("/hang", { "", FakeReply::End::Hang });
    server.On("/stream", { "HTTP/1.1 200 OK\r\n\r\n", FakeReply::End::Stream });
    std::vector<std::shared_ptr<Outcome>> outcomes;
    {
        HttpSettings settings = TestSettings();
        settings.totalTimeout = 60s;
        // One tebibyte, far more than the stream can send during the test, so neither this limit
        // nor the 60 s timeout ends a request early. The cast matters: shifting a plain int by 40
        // is undefined.
        settings.maxResponseBytes = std::size_t(1) << 40;
        // A client of its own, in an inner scope, so that its destructor runs with four requests
        // open while the server is still there to notice.
        HttpClient leaving(settings);
        for (const char* target : { "/hang", "/hang", "/hang", "/stream" }) {
            auto outcome = std::make_shared<Outcome>();
            // Both callbacks own a share of the outcome. A use count of 1 after the scope means
            // that they were destroyed and that only the vector's pointer is left.
            leaving.Get(server.Url(target))
                .Then([outcome](const HttpResponse&) { ++outcome->calls; })
                .Catch([outcome](const HttpError&) { ++outcome->calls; });
            outcomes.push_back(outcome);
        }
        ASSERT_TRUE(Eventually([&] { return server.Requests().size() == 4; }));
        // Polling never waits for the transfers.
        for (int i = 0; i < 100; ++i)
            leaving.Poll();
        EXPECT_EQ(leaving.PendingCount(), 4);
    }
    for (auto& outcome : outcomes)
        EXPECT_EQ(outcome->calls, 0);
    // Only the promises' own copies of the callbacks are left.
    for (auto& outcome : outcomes)
        EXPECT_EQ(outcome.use_count(), 1);
    // Each of the four connections was held open by the server, so it is the client's shutdown
    // that closed them.
    EXPECT_TRUE(Eventually([&] { return server.ClosedByClient() == 4; })) << server.ClosedByClient();
}

namespace {

// Runs a given function once, inside the next Update, to start a request from the middle of a
// frame.
class UpdateHook : public Component {
public:
    std::function<void()> onUpdate;
    void Update() override
    {
        // Emptied before the call, so later frames do not run it again, and the function could set
        // a new hook while it runs.
        if (onUpdate)
            std::exchange(onUpdate, nullptr)();
    }
};

}

// The frame loop polls the shared client. Each start below waits until its result has arrived
// before the frame goes on, so a result delivered in its own frame would be seen.
TEST(HttpClientFrameTest, CallbacksRunInAFrameAfterTheOneThatStartedThem)
{
    FakeHttpServer server;
    server.On("/a", FakeReply::Respond(200, "a"));
    RefusingPort refusing;
    HttpClient& http = HttpClient::Shared();
    http.SetSettings(TestSettings());
    Scene scene;
    FrameLoop loop(scene);

    struct Started {
        const char* where;
        std::int64_t frame = 0;
        // -1 stands for not delivered yet.
        std::int64_t deliveredIn = -1;
        int callsInsideStart = 0;
    };
    std::vector<std::unique_ptr<Started>> started;
    auto start = [&](const char* where, std::string url) {
        // Held by pointer because the callbacks keep a reference to the record: growing the vector
        // moves the pointers, not the records.
        auto& record = *started.emplace_back(std::make_unique<Started>(Started { where, Time::frameCount }));
        auto deliver = [&record] { record.deliveredIn = Time::frameCount; };
        http.Get(std::move(url)).Then([deliver](const HttpResponse&) { deliver(); }).Catch([deliver](const HttpError&) { deliver(); });
        // Read straight after the callbacks are attached, so a result delivered from within Get,
        // Then or Catch would count as 1.
        record.callsInsideStart = record.deliveredIn == -1 ? 0 : 1;
        ASSERT_TRUE(http.WaitForCompletion(5s)) << where;
    };
    // One request at a time, so that each wait above is for that request's own result.
    auto runUntilIdle = [&] {
        // Bounded at 600 rounds of up to 20 ms, about 12 s. The callbacks run in Step, not in the
        // wait.
        for (int i = 0; i < 600 && http.PendingCount() > 0; ++i) {
            http.WaitForCompletion(20ms);
            loop.Step(1.0f / 60);
        }
        ASSERT_EQ(http.PendingCount(), 0);
    };

    // A refused connection can fail almost at once, which makes it a good probe for a callback run
    // inside the starting call.
    start("between frames, refused at once", "http://127.0.0.1:" + std::to_string(refusing.Port()) + "/a");
    runUntilIdle();
    start("between frames", server.Url("/a"));
    runUntilIdle();

    auto& hook = scene.CreateObject("Hook").AddComponent<UpdateHook>();
    // The result is ready before this frame's poll, so only the client's own rule can hold it back
    // until the next frame.
    hook.onUpdate = [&] { start("in an update, before the poll", server.Url("/a")); };
    loop.Step(1.0f / 60);
    runUntilIdle();

    bool startedAfterPoll = false;
    // The service is called in every frame, including those of runUntilIdle; the flag makes only
    // the first call start a request.
    scene.AddFrameService([&](float) {
        if (!std::exchange(startedAfterPoll, true))
            start("in a frame service after the poll", server.Url("/a"));
    });
    loop.Step(1.0f / 60);
    runUntilIdle();

    ASSERT_EQ(started.size(), 4u);
    for (auto& record : started) {
        SCOPED_TRACE(record->where);
        EXPECT_EQ(record->callsInsideStart, 0);
        EXPECT_GT(record->deliveredIn, record->frame);
    }
    // The shared client outlives this test, so later tests in the process get default settings
    // back.
    http.SetSettings({});
}

TEST(HttpClientPlayersServerTest, ConditionalWritesAgainstThePlayersServer)
{
    // The process id keeps parallel test runs apart, and the removal clears what an earlier run
    // with the same id left.
    auto folder = std::filesystem::temp_directory_path() / ("kelvara-http-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    Server::PlayersServerOptions options;
    options.databaseFile = (folder / "players.db").string();
    auto started = Server::PlayersServer::Start(options);
    ASSERT_TRUE(started) << started.GetError().message;
    auto& server = *started.Value();
    // The shipped base URL ends with a slash, so the paths begin with two.
    std::string record = server.BaseUrl() + "/players/abcd.json";

    HttpClient client(TestSettings());
    // Turns a request into a blocking call. Without a response it records a failure and returns an
    // empty one, so the checks after it fail instead of throwing.
    auto run = [&](HttpPromise promise) {
        std::optional<HttpResponse> response;
        std::string error;
        promise.Then([&](const HttpResponse& r) { response = r; }).Catch([&](const HttpError& e) { error = e.message; });
        for (int i = 0; i < 500 && client.PendingCount() > 0; ++i) {
            client.WaitForCompletion(20ms);
            client.Poll();
        }
        EXPECT_TRUE(response) << error;
        return response.value_or(HttpResponse {});
    };

    HttpResponse absent = run(client.Get(record));
    // A record that does not exist reads as 200 with the JSON value null, not as 404.
    EXPECT_EQ(absent.status, 200);
    EXPECT_EQ(absent.body, "null");

    std::string body = R"({"name":"abcd","guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":0,"time":0})";
    EXPECT_EQ(run(client.Put(record, body)).status, 200);
    HttpResponse read = run(client.Get(record, { { "X-Firebase-ETag", "true" } }));
    EXPECT_EQ(read.status, 200);
    // Compared as parsed JSON, so key order and spacing do not matter.
    EXPECT_EQ(nlohmann::json::parse(read.body), nlohmann::json::parse(body));
    auto etag = read.Header("ETag");
    ASSERT_TRUE(etag);

    std::string liked = R"({"name":"abcd","guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":1,"time":0})";
    // A tag that does not match gets 412, and the reply carries the current tag and record, so a
    // caller can merge and retry without reading again.
    HttpResponse stale = run(client.Put(record, liked, { { "if-match", "\"stale\"" } }));
    EXPECT_EQ(stale.status, 412);
    EXPECT_EQ(stale.Header("ETag"), etag);
    EXPECT_EQ(nlohmann::json::parse(stale.body), nlohmann::json::parse(body));
    // The refused write left the record alone, so the tag from the earlier read still matches and
    // likes goes from 0 to 1.
    EXPECT_EQ(run(client.Put(record, liked, { { "if-match", *etag } })).status, 200);
    EXPECT_EQ(nlohmann::json::parse(run(client.Get(record)).body)["likes"], 1);

    // Stopped before the folder goes, so the database file is not removed under a running server.
    server.Stop();
    std::filesystem::remove_all(folder);
}
