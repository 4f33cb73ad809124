/*
 * Runs the script step "wait-network" against a scripted server and checks when it stops stepping
 * frames: at once if nothing is pending, after the last callback, or at its time limit with an
 * error. The step watches the shared client, so the tests start requests there and the fixture
 * sets and restores its settings.
 */
#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Scene.h"
#include "engine/services/HttpClient.h"
#include "engine/ui/FrameLoop.h"
#include "tests/engine/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Engine;
using namespace std::chrono_literals;
using TestSupport::FakeHttpServer;
using TestSupport::FakeReply;

namespace {

class WaitNetworkStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HttpSettings settings;
        settings.totalTimeout = 5s;
        HttpClient::Shared().SetSettings(settings);
        server.On("/players.json", FakeReply::Respond(200, "{}"));
        // Scripted with its query, which the error message must leave out.
        server.On("/hang?auth=secret", { "", FakeReply::End::Hang });
    }
    void TearDown() override { HttpClient::Shared().SetSettings({}); }

    FakeHttpServer server;
    Scene scene;
    // The runner is built from the loop and the stream, and the loop from the scene, so this order
    // matters.
    FrameLoop loop { scene };
    std::ostringstream out;
    ScriptRunner runner { loop, 1.0f / 60, out };
};

}

TEST_F(WaitNetworkStepTest, RunsNoFrameWhenNothingIsPending)
{
    auto result = runner.RunStep("wait-network");
    EXPECT_TRUE(result) << result.GetError().message;
    EXPECT_EQ(loop.FrameCount(), 0);
}

TEST_F(WaitNetworkStepTest, RunsFramesUntilEveryCallbackAndTheRequestsTheyStartHaveRun)
{
    int reads = 0;
    bool written = false;
    HttpClient::Shared().Get(server.Url("/players.json")).Then([&](const HttpResponse&) {
        ++reads;
        HttpClient::Shared().Put(server.Url("/players.json"), "{}").Then([&](const HttpResponse&) { written = true; });
    });
    auto result = runner.RunStep("wait-network 10");
    EXPECT_TRUE(result) << result.GetError().message;
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(written);
    EXPECT_EQ(HttpClient::Shared().PendingCount(), 0);
    // The read's callback starts the write, whose result comes in a later frame, hence at least
    // two.
    EXPECT_GE(loop.FrameCount(), 2);
}

TEST_F(WaitNetworkStepTest, FailsNamingTheRequestsStillOutWhenTheTimeLimitPasses)
{
    bool called = false;
    HttpClient::Shared().Get(server.Url("/hang?auth=secret")).Then([&](const HttpResponse&) { called = true; }).Catch([&](const HttpError&) { called = true; });
    // RunText rather than RunStep, so the error also carries the script name, the line and the
    // step's text.
    auto result = runner.RunText("wait-network 0.2\n", "net.kvs");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.GetError().message, "net.kvs:1: wait-network 0.2\n  1 network request(s) still pending after 0.2 s: GET " + server.Url("/hang"));
    EXPECT_FALSE(called);
    EXPECT_GE(loop.FrameCount(), 1);

    // A limit that is not a number is an error.
    EXPECT_FALSE(runner.RunStep("wait-network soon"));
}
