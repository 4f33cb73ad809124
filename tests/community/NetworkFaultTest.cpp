/*
 * Plays the registration dialog, the players list, likes and pushes against local servers that
 * answer wrongly, too late or not at all. A test scripts the replies first, then acts through the
 * dialog or the list and lets the work settle. After that it compares three things: what the user
 * is told, what the profile or the rows hold, and which requests arrived. CommunityModule::SetUp
 * points the client at a server and is called again whenever a test switches to another one.
 * Faults must not lead to invented data, so many tests count the PUTs.
 */
#include "app/community/CommunityModule.h"
#include "app/community/PlayersClient.h"
#include "app/store/SaveUserController.h"
#include "tests/community/PlayersFixture.h"
#include "tests/engine/net/FakeHttpServer.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>

using CommunityTest::PlayersFixture;
using Controller::Save::SaveUserController;
using TestSupport::FakeHttpServer;
using TestSupport::FakeReply;
using TestSupport::RefusingPort;
using namespace std::chrono_literals;

namespace {

// The path is in lower case, and a name typed as "SomeBody" has to arrive here too.
const char* const PLAYER = "/players/somebody.json";
const char* const TABLE = "/players.json";

std::string Chunk(std::size_t bytes) { return std::string(bytes, 'x'); }

// One kind of bad reply with the message it must lead to. An answer that stalls or breaks off
// counts as "unreachable", one that arrives but cannot be used as "error", and a 401 or 403 as
// "refused".
struct Fault {
    const char* what;
    // A function, so that each use builds a fresh reply and the same table of faults can serve
    // several tests.
    std::function<FakeReply()> reply;
    // The failure message the user is shown ("unreachable", "error" or "refused").
    const char* told;
    // Also a fault of a whole table's read: a record of the wrong shape is one bad player there.
    bool forTable = true;
};

// Replies that are no usable answer; every one of them must leave registration writing nothing.
const Fault FAULTS[] = {
    { "a 500", [] { return FakeReply::Respond(500, R"({"error":"internal"})"); }, "error" },
    { "a 401", [] { return FakeReply::Respond(401, R"({"error":"Permission denied"})"); }, "refused" },
    { "a 403", [] { return FakeReply::Respond(403, R"({"error":"Permission denied"})"); }, "refused" },
    { "a 404", [] { return FakeReply::Respond(404, "not here"); }, "error" },
    { "garbage", [] { return FakeReply::Respond(200, "<html>not json</html>"); }, "error" },
    { "a record of the wrong shape", [] { return FakeReply::Respond(200, R"({"name":5})"); }, "error", false },
    { "a body that never ends", [] { return FakeReply { "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n{\"name\":", FakeReply::End::Hang }; }, "unreachable" },
    { "a huge body", [] { return FakeReply { "HTTP/1.1 200 OK\r\nContent-Length: 52428800\r\n\r\n" + Chunk(65536), FakeReply::End::Stream }; }, "error" },
    { "a reset mid-body", [] { return FakeReply { "HTTP/1.1 200 OK\r\nContent-Length: 500\r\n\r\n{\"name\":\"some", FakeReply::End::Reset }; }, "unreachable" },
};

class NetworkFaultTest : public PlayersFixture {
protected:
    FakeHttpServer fake;

    // The member `fake` is built before this body runs, so its address is already known here.
    NetworkFaultTest() { CommunityModule::SetUp(fake.Url("")); }

    // Counts over the whole life of `fake`, not since the last action, so a test that expects 0
    // also covers all its earlier steps.
    int Puts() const
    {
        int puts = 0;
        for (auto& request : fake.Requests())
            puts += request.method == "PUT";
        return puts;
    }

    // Describes the state after a registration that could not be carried out: the error is shown
    // and not the message for a taken name, the dialog stays open for another try, and neither the
    // profile nor the table was written.
    void ExpectRegistrationFailed(const std::string& what, const std::string& told)
    {
        // Adds the fault's name to each failure below, since the same checks run for a whole list
        // of faults.
        SCOPED_TRACE(what);
        EXPECT_EQ(Told(registration->error), told);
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
        // Opened anew for every fault, so that each one starts from a fresh dialog and not from
        // the error of the one before.
        dialog->Open();
        Register("SomeBody");
        ExpectRegistrationFailed(fault.what, fault.told);
    }
    // Only recorded in the test report; no limit is checked here.
    RecordProperty("slowestFrameMicroseconds", int(std::chrono::duration_cast<std::chrono::microseconds>(slowestFrame).count()));
}

TEST_F(NetworkFaultTest, RegistrationWritesNothingWhenNothingListens)
{
    RefusingPort refusing;
    // Replaces the address set by the fixture. `refusing` has to stay alive until the registration
    // has failed, as it holds the port.
    CommunityModule::SetUp("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/");
    dialog->Open();
    Register("somebody");
    ExpectRegistrationFailed("connection refused", "unreachable");
}

TEST_F(NetworkFaultTest, AFailedWriteKeepsTheDialogOpenAndTheProfileUnchanged)
{
    const std::pair<int, const char*> answers[] = { { 503, "error" }, { 500, "error" }, { 401, "refused" }, { 400, "error" } };
    for (auto [status, told] : answers) {
        // A new server for each status starts with an empty request log, so the count of two below
        // belongs to this status alone.
        FakeHttpServer server;
        CommunityModule::SetUp(server.Url(""));
        // The read says that the name is free, so the registration gets as far as the write, which
        // is the step under test.
        server.On(PLAYER, FakeReply::Respond(200, "null", { { "ETag", "null_etag" } }));
        server.On(std::string("PUT ") + PLAYER, FakeReply::Respond(status, R"({"error":"no"})"));
        dialog->Open();
        Register("somebody");
        SCOPED_TRACE(status);
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u) << "a refused write is not read back";
        EXPECT_EQ(requests[1].method, "PUT");
        EXPECT_EQ(Told(registration->error), told);
        EXPECT_FALSE(Visible(registration->validation));
        EXPECT_FALSE(LoadingShown());
        EXPECT_TRUE(dialog->isOpen);
        EXPECT_FALSE(ProfileName());
    }
}

// A small players table behind the fake server's scripts: what PUTs store, GETs answer (with an
// ETag when `etags`), and a PUT under `if-match: null_etag` is refused while a record is stored.
struct ScriptedTable {
    // Guards `stored`, which the server's scripts change while the test reads it through Stored.
    std::mutex mutex;
    std::string stored = "null";
    bool etags = true;
    // Whether PUTs, once they stored, answer or never do.
    bool hangAfterStoring = false;

    FakeReply Get(const TestSupport::FakeRequest&)
    {
        std::lock_guard lock(mutex);
        std::vector<std::pair<std::string, std::string>> headers;
        // The tag comes from the length, so a record of 40 characters gets "v40". Two records of
        // equal length would share a tag, which is enough here because Put compares only with
        // null_etag.
        if (etags)
            headers.emplace_back("ETag", stored == "null" ? "null_etag" : "\"v" + std::to_string(stored.size()) + "\"");
        return FakeReply::Respond(200, stored, headers);
    }

    FakeReply Put(const TestSupport::FakeRequest& request)
    {
        std::lock_guard lock(mutex);
        if (request.Header("if-match") == "null_etag" && stored != "null")
            return FakeReply::Respond(412, stored);
        // Stored before the reply is chosen: with hangAfterStoring set, the write has landed
        // although its sender never hears of it.
        stored = request.body;
        if (hangAfterStoring)
            return { "", FakeReply::End::Hang };
        return FakeReply::Respond(200, stored);
    }

    std::string Stored()
    {
        std::lock_guard lock(mutex);
        return stored;
    }

    // The scripts keep a pointer to this table, so it must live as long as requests can arrive.
    // Calling it again puts these scripts back after a test has replaced one.
    void Serve(FakeHttpServer& server, const std::string& target)
    {
        server.On("GET " + target, [this](const TestSupport::FakeRequest& request) { return Get(request); });
        server.On("PUT " + target, [this](const TestSupport::FakeRequest& request) { return Put(request); });
    }
};

// The first read finds no record, the PUT stores one and hangs, and after the timeout a second
// read finds a record with the guid just sent. That is proof enough that the name is ours.
TEST_F(NetworkFaultTest, AWriteThatTimedOutButLandedIsRecognisedByItsGuid)
{
    ScriptedTable table;
    table.Serve(fake, PLAYER);
    table.hangAfterStoring = true;
    auto settings = Settings();
    // Each lost answer is waited for until this limit, so a short one keeps the test quick.
    settings.totalTimeout = 300ms;
    Engine::HttpClient::Shared().SetSettings(settings);

    // The write's answer never comes, and the read back is answered: it finds our record.
    dialog->Open();
    Register("somebody");
    EXPECT_EQ(ProfileName(), "somebody");
    EXPECT_FALSE(dialog->isOpen);
    EXPECT_FALSE(Visible(registration->error));
    EXPECT_FALSE(Visible(registration->validation));
    // One PUT only: a write that is found to have landed is not sent again.
    EXPECT_EQ(Puts(), 1);
}

TEST_F(NetworkFaultTest, ARegistrationRetriedAfterALostAnswerFindsItsOwnRecord)
{
    ScriptedTable table;
    table.Serve(fake, PLAYER);
    table.hangAfterStoring = true;
    auto settings = Settings();
    settings.totalTimeout = 300ms;
    Engine::HttpClient::Shared().SetSettings(settings);

    // The write lands but its answer and the read back are lost: not reached, nothing stored
    // in the profile.
    fake.On("GET " + std::string(PLAYER), [&table](const TestSupport::FakeRequest&) {
        // Only the GET script is replaced, PUTs still go to the table. It reads `stored` directly
        // and therefore takes the table's lock itself. Reads are answered while nothing is stored
        // and hang from then on.
        std::lock_guard lock(table.mutex);
        if (table.stored != "null")
            return FakeReply { "", FakeReply::End::Hang };
        return FakeReply::Respond(200, "null", { { "ETag", "null_etag" } });
    });
    dialog->Open();
    Register("somebody");
    EXPECT_EQ(Told(registration->error), "unreachable");
    EXPECT_FALSE(ProfileName());
    // Kept to show at the end that the second try left the record of the first in place and did
    // not write a new one.
    std::string written = nlohmann::json::parse(table.Stored())["guid"];

    // Pressed again once the table answers: the record is this attempt's, so the name is ours
    // and nothing more is written.
    table.Serve(fake, PLAYER);
    // Another spelling of the same name, which has to lead to the same record.
    Register("SomeBody");
    EXPECT_EQ(ProfileName(), "somebody");
    EXPECT_FALSE(dialog->isOpen);
    EXPECT_FALSE(Visible(registration->validation));
    EXPECT_EQ(Puts(), 1);
    EXPECT_EQ(nlohmann::json::parse(table.Stored())["guid"], written);
}

TEST_F(NetworkFaultTest, ANameTakenBetweenTheReadAndTheWriteShowsTheTakenMessage)
{
    // Another device's record lands after our read said the name was free.
    // Scripts run one at a time under the server's lock, so a plain flag is enough.
    bool written = false;
    fake.On("GET " + std::string(PLAYER), [&written](const TestSupport::FakeRequest&) {
        if (!written)
            return FakeReply::Respond(200, "null", { { "ETag", "null_etag" } });
        return FakeReply::Respond(200, R"({"name":"somebody","guid":"other","likes":0,"time":0})", { { "ETag", "\"x\"" } });
    });
    fake.On("PUT " + std::string(PLAYER), [&written](const TestSupport::FakeRequest&) {
        // The PUT itself turns the flag, so the first read still says free and everything after it
        // shows the other device's record.
        written = true;
        return FakeReply::Respond(412, R"({"name":"somebody","guid":"other","likes":0,"time":0})", { { "ETag", "\"x\"" } });
    });
    dialog->Open();
    Register("somebody");
    auto requests = fake.Requests();
    // The read, the refused write and one request more: a refusal that finds another player's guid
    // is not tried again.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Header("if-match"), "null_etag");
    // A taken name is no fault of the network, so it has its own message and the error stays
    // hidden.
    EXPECT_TRUE(Visible(registration->validation));
    EXPECT_FALSE(Visible(registration->error));
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(dialog->isOpen);
    EXPECT_FALSE(ProfileName());
}

TEST_F(NetworkFaultTest, AServerWithoutETagsGetsAPlainWrite)
{
    ScriptedTable table;
    table.etags = false;
    table.Serve(fake, PLAYER);
    dialog->Open();
    Register("somebody");
    // Keeps only the requests for the player's record, so that others the client may send do not
    // disturb the count.
    std::vector<TestSupport::FakeRequest> requests;
    for (auto& request : fake.Requests()) {
        if (request.target == PLAYER)
            requests.push_back(request);
    }
    ASSERT_EQ(requests.size(), 2u);
    // The client asks for a tag with this header. When none comes back it has nothing to put into
    // if-match, and writes without a condition instead of giving up.
    EXPECT_EQ(requests[0].Header("x-firebase-etag"), "true");
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].Header("if-match"), "");
    EXPECT_EQ(ProfileName(), "somebody");
    EXPECT_FALSE(dialog->isOpen);
}

TEST_F(NetworkFaultTest, ListFailuresAreLoggedAndToldAndKeepTheRows)
{
    // One good load first, so that there is a row which the failures below could wrongly remove.
    fake.On(TABLE, FakeReply::Respond(200, R"({"alice":{"name":"alice","guid":"g","likes":1,"time":5}})"));
    list->LoadList();
    Settle();
    ASSERT_EQ(RowNames(), std::vector<std::string> { "alice" });
    EXPECT_EQ(Told(list->message), "");

    std::vector<Fault> faults;
    for (auto& fault : FAULTS) {
        // A bad record costs the list one player and is not a failure of the read, so that fault
        // is left out here.
        if (fault.forTable)
            faults.push_back(fault);
    }
    faults.push_back({ "a list for a table", [] { return FakeReply::Respond(200, R"([{"name":"bob"}])"); }, "error" });
    for (auto& fault : faults) {
        // Cleared for each fault, so that exactly one line has to come from this load.
        sandbox.ClearLines();
        fake.On(TABLE, fault.reply());
        list->LoadList();
        Settle();
        EXPECT_EQ(RowNames(), std::vector<std::string> { "alice" }) << fault.what;
        EXPECT_EQ(sandbox.LinesContaining("The players table cannot be read").size(), 1u) << fault.what;
        EXPECT_EQ(Told(list->message), fault.told) << fault.what;
    }

    RefusingPort refusing;
    CommunityModule::SetUp("http://127.0.0.1:" + std::to_string(refusing.Port()) + "/");
    list->LoadList();
    Settle();
    EXPECT_EQ(Told(list->message), "unreachable");

    // The next good answer clears the message.
    CommunityModule::SetUp(fake.Url(""));
    fake.On(TABLE, FakeReply::Respond(200, R"({"bob":{"name":"bob","guid":"b","likes":1,"time":5}})"));
    list->LoadList();
    Settle();
    EXPECT_EQ(RowNames(), std::vector<std::string> { "bob" });
    EXPECT_EQ(Told(list->message), "");
}

TEST_F(NetworkFaultTest, AServerThatIgnoresThePagesQueryStillGivesPagesInOrder)
{
    // The whole table of 120 players (times 119 down to 0, written in key order) to every query.
    nlohmann::ordered_json table = nlohmann::ordered_json::object();
    // p1000 has time 119 and p1119 has time 0, so newest first is the same as the order of the
    // names. The ordered JSON type keeps the members as they were added.
    for (int i = 0; i < 120; ++i) {
        std::string name = "p" + std::to_string(1000 + i);
        table[name] = { { "name", name }, { "guid", "g" }, { "likes", 0 }, { "time", 119 - i } };
    }
    fake.On(TABLE, FakeReply::Respond(200, table.dump()));
    // Names for a half-open range: expected(0, 50) gives p1000 to p1049.
    auto expected = [](int from, int to) {
        std::vector<std::string> names;
        for (int i = from; i < to; ++i)
            names.push_back("p" + std::to_string(1000 + i));
        return names;
    };
    list->LoadList();
    Settle();
    EXPECT_EQ(RowNames(), expected(0, 50));
    ASSERT_FALSE(fake.Requests().empty());
    EXPECT_EQ(fake.Requests().back().target, "/players.json?orderBy=%22time%22&limitToLast=50");
    list->LoadMore();
    Settle();
    EXPECT_EQ(RowNames(), expected(0, 100));
    // The last row shown is p1049 with time 119 - 49 = 70, so the next page ends at 70. It asks
    // for 51, one more than a page, because that player is part of the answer again. The server
    // sends all 120 players anyway, and the client has to pick the next 50 itself.
    EXPECT_EQ(fake.Requests().back().target, "/players.json?orderBy=%22time%22&limitToLast=51&endAt=70.0");
    list->LoadMore();
    Settle();
    // Only 20 players were left for a page that has room for 50, which tells the list that it has
    // reached the end.
    EXPECT_EQ(RowNames(), expected(0, 120));
    // The table has no more (the page took fewer than it could): no further request.
    auto before = fake.Requests().size();
    list->LoadMore();
    Settle();
    EXPECT_EQ(fake.Requests().size(), before);
    EXPECT_EQ(RowNames(), expected(0, 120));
}

TEST_F(NetworkFaultTest, ABadRecordInAFullPageDoesNotEndTheList)
{
    // A server that keeps to the query: 50 members of which one is no record, then the next page.
    nlohmann::ordered_json first = nlohmann::ordered_json::object(), second = nlohmann::ordered_json::object();
    // 49 players with times from 200 down to 152; the broken member below makes 50, as many as the
    // query asked for.
    for (int i = 0; i < 49; ++i) {
        std::string name = "p" + std::to_string(1000 + i);
        first[name] = { { "name", name }, { "guid", "g" }, { "likes", 0 }, { "time", 200 - i } };
    }
    first["broken"] = 5;
    second["p2000"] = { { "name", "p2000" }, { "guid", "g" }, { "likes", 0 }, { "time", 3 } };
    // Each page is scripted under its full query. The second starts at time 152, that of the last
    // readable player, p1048.
    fake.On("/players.json?orderBy=%22time%22&limitToLast=50", FakeReply::Respond(200, first.dump()));
    fake.On("/players.json?orderBy=%22time%22&limitToLast=51&endAt=152.0", FakeReply::Respond(200, second.dump()));
    list->LoadList();
    Settle();
    // One row short of a full page. Were the end of the list judged by rows and not by members
    // received, LoadMore would stop here and p2000 would never appear.
    EXPECT_EQ(RowNames().size(), 49u);
    list->LoadMore();
    Settle();
    ASSERT_EQ(RowNames().size(), 50u);
    EXPECT_EQ(RowNames().back(), "p2000");
}

TEST_F(NetworkFaultTest, BadRecordsAreLeftOutAndLoggedOnceWithTheirKeys)
{
    fake.On(TABLE, FakeReply::Respond(200, R"({"alice":{"name":"alice","guid":"a","time":5},"five":5,"many":{"name":"many","likes":"many"},)"
                                           R"("bob":{"name":"bob","guid":"b","time":9}})"));
    // The list can be loaded again and again, so the same bad record must not fill the log: three
    // loads, one line for each key.
    for (int load = 0; load < 3; ++load) {
        list->LoadList();
        Settle();
        EXPECT_EQ(RowNames(), (std::vector<std::string> { "bob", "alice" }));
    }
    EXPECT_EQ(Told(list->message), "");
    auto five = sandbox.LinesContaining("\"five\"");
    auto many = sandbox.LinesContaining("\"many\"");
    ASSERT_EQ(five.size(), 1u);
    ASSERT_EQ(many.size(), 1u);
    // The line gives the reason along with the key, so the record can be found and put right in
    // the table.
    EXPECT_NE(five[0].find("a player record is a JSON object, got number"), std::string::npos) << five[0];
    EXPECT_NE(many[0].find("\"likes\""), std::string::npos) << many[0];
}

TEST_F(NetworkFaultTest, AnEmptyTableShowsNoPlayersAndLogsNothing)
{
    // Starts with a player in the list, so that an empty answer is seen to clear it, unlike a
    // failed read, which keeps the rows.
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
    // Lines below warning level are allowed; an empty table is a normal state and not worth a
    // warning.
    for (auto& line : sandbox.Lines())
        EXPECT_LT(line.level, Engine::LogLevel::Warning) << line.text;
}

TEST_F(NetworkFaultTest, LikesAndPushesWriteNothingOnAFailedRead)
{
    // Gives the profile a name, so that likes and pushes have a record to go to.
    SaveUserController::UpdateUserName("somebody");
    for (auto& fault : FAULTS) {
        fake.On(PLAYER, fault.reply());
        // A like and a push both build on the record they read first. Without it they have no
        // count to add to, and a write would replace the player's real data.
        list->SetLike();
        SaveUserController::AddTrainingTime(10);
        Settle();
        EXPECT_EQ(Puts(), 0) << fault.what;
        EXPECT_EQ(Told(list->message), fault.told) << fault.what;
        // The like is dropped and not kept for later, so it cannot pile up on those of the next
        // fault.
        EXPECT_EQ(list->PendingLikes(), 0) << fault.what;
    }
}

TEST_F(NetworkFaultTest, WithoutAnETagTheWriteIsPlainAndARefusalIsRetriedAtMostEightTimes)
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
    // One like on top of the 4 that were read; the other members go back with the values they had,
    // the time written as 0.0.
    EXPECT_EQ(requests[1].body, R"({"name":"somebody","guid":"g","likes":5,"time":0.0})");

    // A write that is always refused: one read and one conditional write, then seven more of each.
    FakeHttpServer refusing;
    // A second server with a log of its own, so that the two requests above are not counted again.
    CommunityModule::SetUp(refusing.Url(""));
    refusing.On(PLAYER, FakeReply::Respond(200, R"({"name":"somebody","guid":"g","likes":4,"time":0})", { { "ETag", "\"abc\"" } }));
    refusing.On(std::string("PUT ") + PLAYER, FakeReply::Respond(412, R"({"name":"somebody","guid":"g","likes":9,"time":0})", { { "ETag", "\"def\"" } }));
    list->SetLike();
    Settle();
    int gets = 0, puts = 0;
    for (auto& request : refusing.Requests()) {
        if (request.method == "PUT") {
            ++puts;
            // Each write must carry the tag of the read before it. The 412 brings another tag and
            // another count, and neither may be used in place of a new read.
            EXPECT_EQ(request.Header("if-match"), "\"abc\"");
        } else {
            ++gets;
        }
    }
    EXPECT_EQ(gets, PlayersClient::MAX_ATTEMPTS);
    EXPECT_EQ(puts, PlayersClient::MAX_ATTEMPTS);
    // Pins the number itself, since the two checks above would follow the constant to any value.
    EXPECT_EQ(PlayersClient::MAX_ATTEMPTS, 8);
}

// Each pause is drawn from a range that doubles with every retry, up to a bound; within a range
// the draws differ, so two devices that collided do not retry in step.
TEST(PlayersClientTest, RetriesPauseForARandomTimeThatGrowsUpToABound)
{
    // The lower end starts at 10 ms and doubles: retry 5 gives 160. Retry 6 would give 320 but is
    // held at 200, and retry 30 shows that the bound still holds far out. The upper end is twice
    // the lower, so retry 3 falls in 40 to 79 ms.
    const std::pair<int, std::chrono::milliseconds> lows[] = { { 1, 10ms }, { 2, 20ms }, { 3, 40ms }, { 4, 80ms }, { 5, 160ms }, { 6, 200ms }, { 7, 200ms }, { 30, 200ms } };
    for (auto [retry, low] : lows) {
        std::set<long long> drawn;
        for (int i = 0; i < 50; ++i) {
            auto pause = PlayersClient::Backoff(retry);
            EXPECT_GE(pause, low) << retry;
            EXPECT_LT(pause, 2 * low) << retry;
            drawn.insert(pause.count());
        }
        // Fifty draws that were all equal would mean a fixed pause.
        EXPECT_GT(drawn.size(), 1u) << retry;
    }
}

// Likes on a record that another device keeps changing: each refused write is read again and
// retried, and the row shows a count only once a write of it is acknowledged.
TEST_F(NetworkFaultTest, QueuedLikesLandDespiteRefusalsAndTheRowShowsOnlyWhatWasStored)
{
    std::mutex mutex;
    int likes = 4;
    int version = 0;
    // Each of the three refusals also adds a like from the other device, so the count goes from 4
    // to 7 and the version from 0 to 3 before a write of ours can land.
    int refusalsLeft = 3;
    // This and `tag` read the shared values without locking; the scripts call them with the lock
    // already held.
    auto record = [&] { return R"({"name":"somebody","guid":"g","likes":)" + std::to_string(likes) + R"(,"time":0})"; };
    auto tag = [&] { return "\"v" + std::to_string(version) + "\""; };
    fake.On("GET " + std::string(PLAYER), [&](const TestSupport::FakeRequest&) {
        std::lock_guard lock(mutex);
        return FakeReply::Respond(200, record(), { { "ETag", tag() } });
    });
    fake.On("PUT " + std::string(PLAYER), [&](const TestSupport::FakeRequest& request) {
        std::lock_guard lock(mutex);
        // Refuses a write whose tag is out of date, and the first three in any case. The refusal
        // already shows the changed record, as if the other device had been quicker.
        if (request.Header("if-match") != tag() || refusalsLeft > 0) {
            // The other device's like lands just before ours.
            if (refusalsLeft-- > 0) {
                ++likes;
                ++version;
            }
            return FakeReply::Respond(412, record(), { { "ETag", tag() } });
        }
        // Takes the count from the body as it is, so a client that added its likes to an old count
        // would lose those of the other device.
        likes = nlohmann::json::parse(request.body)["likes"];
        ++version;
        return FakeReply::Respond(200, request.body);
    });
    fake.On(TABLE, FakeReply::Respond(200, R"({"somebody":{"name":"somebody","guid":"g","likes":4,"time":0}})"));
    SaveUserController::UpdateUserName("somebody");
    list->LoadList();
    Settle();
    // The row of the only player, looked up once and watched through the whole test.
    auto* row = content->Find("somebody")->GetComponent<Model::UserItem>();

    for (int press = 0; press < 10; ++press) {
        list->SetLike();
        // One frame after each press, so that the list could already show a count it has no right
        // to.
        TimedStep();
        EXPECT_NE(row->descriptionText->text.find("<b>4</b>"), std::string::npos) << "nothing acknowledged yet: " << row->descriptionText->text;
    }
    EXPECT_EQ(list->PendingLikes(), 10);
    Settle();
    {
        std::lock_guard lock(mutex);
        // 4 at the start, 3 from the other device and 10 presses make 17; a like lost or counted
        // twice in a retry would change the sum.
        EXPECT_EQ(likes, 4 + 3 + 10);
    }
    EXPECT_EQ(list->PendingLikes(), 0);
    EXPECT_NE(row->descriptionText->text.find("<b>17</b>"), std::string::npos) << row->descriptionText->text;
    EXPECT_EQ(Told(list->message), "");
}

TEST_F(NetworkFaultTest, ALikeTheTableRefusesIsToldAndNotShown)
{
    fake.On("GET " + std::string(PLAYER), FakeReply::Respond(200, R"({"name":"somebody","guid":"g","likes":4,"time":0})", { { "ETag", "\"v\"" } }));
    fake.On(TABLE, FakeReply::Respond(200, R"({"somebody":{"name":"somebody","guid":"g","likes":4,"time":0}})"));
    SaveUserController::UpdateUserName("somebody");
    list->LoadList();
    Settle();
    auto* row = content->Find("somebody")->GetComponent<Model::UserItem>();
    const std::pair<int, const char*> answers[] = { { 401, "refused" }, { 500, "error" } };
    // The read keeps succeeding with 4 likes, so what is told comes from the write alone.
    for (auto [status, told] : answers) {
        fake.On("PUT " + std::string(PLAYER), FakeReply::Respond(status, R"({"error":"no"})"));
        list->SetLike();
        Settle();
        // The row must stay at the stored count: a 5 shown here would be a like that the table
        // does not hold.
        EXPECT_NE(row->descriptionText->text.find("<b>4</b>"), std::string::npos) << status << ": " << row->descriptionText->text;
        EXPECT_EQ(Told(list->message), told) << status;
        EXPECT_EQ(list->PendingLikes(), 0);
    }
}

}
