#include "app/community/CommunityModule.h"
#include "app/community/PlayersClient.h"
#include "app/store/SaveUserController.h"
#include "tests/community/PlayersFixture.h"
#include "tests/engine/net/FakeHttpServer.h"

#include <functional>
#include <string>

using CommunityTest::PlayersFixture;
using Controller::Save::SaveUserController;
using TestSupport::FakeHttpServer;
using TestSupport::FakeReply;
using TestSupport::RefusingPort;

namespace {

const char* const PLAYER = "/players/somebody.json";
const char* const TABLE = "/players.json";

std::string Chunk(std::size_t bytes) { return std::string(bytes, 'x'); }

struct Fault {
    const char* what;
    std::function<FakeReply()> reply;
};

// Replies that are no usable answer; every one of them must leave registration writing nothing.
const Fault FAULTS[] = {
    { "a 500", [] { return FakeReply::Respond(500, R"({"error":"internal"})"); } },
    { "a 401", [] { return FakeReply::Respond(401, R"({"error":"Permission denied"})"); } },
    { "garbage", [] { return FakeReply::Respond(200, "<html>not json</html>"); } },
    { "a record of the wrong shape", [] { return FakeReply::Respond(200, R"({"name":5})"); } },
    { "a body that never ends", [] { return FakeReply { "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{\"name\":", FakeReply::End::Hang }; } },
    { "a huge body", [] { return FakeReply { "HTTP/1.1 200 OK\r\nContent-Length: 52428800\r\n\r\n" + Chunk(65536), FakeReply::End::Stream }; } },
    { "a reset mid-body", [] { return FakeReply { "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"name\":\"some", FakeReply::End::Reset }; } },
};

class NetworkFaultTest : public PlayersFixture {
protected:
    FakeHttpServer fake;

    NetworkFaultTest() { CommunityModule::SetUp(fake.Url("")); }

    int Puts() const
    {
        int puts = 0;
        for (auto& request : fake.Requests())
            puts += request.method == "PUT";
        return puts;
    }

    void ExpectRegistrationFailed(const std::string& what)
    {
        SCOPED_TRACE(what);
        EXPECT_TRUE(Visible(registration->error));
        EXPECT_FALSE(Visible(registration->validation));
        EXPECT_FALSE(LoadingShown());
        EXPECT_TRUE(dialog->isOpen);
        EXPECT_FALSE(ProfileName());
        EXPECT_EQ(Puts(), 0);
    }
};

TEST_F(NetworkFaultTest, RegistrationWritesNothingWhenTheReadFails)
{
    for (auto& fault : FAULTS) {
        fake.On(PLAYER, fault.reply());
        dialog->Open();
        Register("SomeBody");
        ExpectRegistrationFailed(fault.what);
    }
    RecordProperty("slowestFrameMicroseconds", int(std::chrono::duration_cast<std::chrono::microseconds>(slowestFrame).count()));
}

TEST_F(NetworkFaultTest, RegistrationWritesNothingWhenNothingListens)
{
    RefusingPort refusing;
    CommunityModule::SetUp("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/");
    dialog->Open();
    Register("somebody");
    ExpectRegistrationFailed("connection refused");
}

TEST_F(NetworkFaultTest, AFailedWriteKeepsTheDialogOpenAndTheProfileUnchanged)
{
    fake.On(PLAYER, FakeReply::Respond(200, "null"));
    fake.On(std::string("PUT ") + PLAYER, FakeReply::Respond(503, R"({"error":"unavailable"})"));
    dialog->Open();
    Register("somebody");
    EXPECT_EQ(Puts(), 1);
    EXPECT_TRUE(Visible(registration->error));
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(dialog->isOpen);
    EXPECT_FALSE(ProfileName());
}

TEST_F(NetworkFaultTest, ListFailuresOnlyLogAndKeepTheRows)
{
    fake.On(TABLE, FakeReply::Respond(200, R"({"alice":{"name":"alice","guid":"g","likes":1,"time":5}})"));
    list->LoadList();
    Settle();
    ASSERT_EQ(RowNames(), std::vector<std::string> { "alice" });

    std::vector<Fault> faults(std::begin(FAULTS), std::end(FAULTS));
    faults.push_back({ "a list for a table", [] { return FakeReply::Respond(200, R"([{"name":"bob"}])"); } });
    for (auto& fault : faults) {
        sandbox.ClearLines();
        fake.On(TABLE, fault.reply());
        list->LoadList();
        Settle();
        EXPECT_EQ(RowNames(), std::vector<std::string> { "alice" }) << fault.what;
        EXPECT_EQ(sandbox.LinesContaining("The players table cannot be read").size(), 1u) << fault.what;
    }
}

TEST_F(NetworkFaultTest, AnEmptyTableShowsNoPlayersAndLogsNothing)
{
    fake.On(TABLE, FakeReply::Respond(200, R"({"alice":{"name":"alice","guid":"g","likes":1,"time":5}})"));
    list->LoadList();
    Settle();
    ASSERT_EQ(RowNames(), std::vector<std::string> { "alice" });

    sandbox.ClearLines();
    fake.On(TABLE, FakeReply::Respond(200, "null"));
    list->LoadList();
    Settle();
    EXPECT_TRUE(RowNames().empty());
    EXPECT_TRUE(list->users.empty());
    for (auto& line : sandbox.Lines())
        EXPECT_LT(line.level, Engine::LogLevel::Warning) << line.text;
}

TEST_F(NetworkFaultTest, LikesAndPushesWriteNothingOnAFailedRead)
{
    SaveUserController::UpdateUserName("somebody");
    for (auto& fault : FAULTS) {
        fake.On(PLAYER, fault.reply());
        list->SetLike();
        SaveUserController::AddTrainingTime(10);
        Settle();
        EXPECT_EQ(Puts(), 0) << fault.what;
    }
}

TEST_F(NetworkFaultTest, WithoutAnETagTheWriteIsPlainAndARefusalIsRetriedAtMostThreeTimes)
{
    SaveUserController::UpdateUserName("somebody");
    fake.On(PLAYER, FakeReply::Respond(200, R"({"name":"somebody","guid":"g","likes":4,"time":0})"));
    list->SetLike();
    Settle();
    auto requests = fake.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("x-firebase-etag"), "true");
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].Header("if-match"), "");
    EXPECT_EQ(requests[1].body, R"({"name":"somebody","guid":"g","likes":5,"time":0.0})");

    // A write that is always refused: one read and one conditional write, then three more of each.
    FakeHttpServer refusing;
    CommunityModule::SetUp(refusing.Url(""));
    refusing.On(PLAYER, FakeReply::Respond(200, R"({"name":"somebody","guid":"g","likes":4,"time":0})", { { "ETag", "\"abc\"" } }));
    refusing.On(std::string("PUT ") + PLAYER, FakeReply::Respond(412, R"({"name":"somebody","guid":"g","likes":9,"time":0})", { { "ETag", "\"def\"" } }));
    list->SetLike();
    Settle();
    int gets = 0, puts = 0;
    for (auto& request : refusing.Requests()) {
        if (request.method == "PUT") {
            ++puts;
            EXPECT_EQ(request.Header("if-match"), "\"abc\"");
        } else {
            ++gets;
        }
    }
    EXPECT_EQ(gets, 4);
    EXPECT_EQ(puts, 4);
}

}
