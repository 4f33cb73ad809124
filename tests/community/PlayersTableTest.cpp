#include "app/community/CommunityModule.h"
#include "app/store/SaveUserController.h"
#include "engine/services/Guid.h"
#include "server/PlayersServer.h"
#include "tests/community/PlayersFixture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <set>
#include <filesystem>
#include <memory>

#include <unistd.h>

using CommunityTest::PlayersFixture;
using Controller::Save::SaveUserController;
using Engine::HttpClient;

namespace {

// A real players server in this process, on a loopback port, with its own database file.
class PlayersTableTest : public PlayersFixture {
protected:
    // Lies inside the sandbox's data directory, so records of one test do not reach the next.
    std::filesystem::path folder;
    std::unique_ptr<Server::PlayersServer> server;
    // Atomic because the server may write its log from another thread than the one that reads the
    // count.
    std::atomic<int> preconditionFailures = 0;

    PlayersTableTest()
    {
        folder = sandbox.DataDirectory() / "server";
        Server::PlayersServerOptions options;
        options.databaseFile = (folder / "players.db").string();
        options.accessLog = [this](std::string_view line) {
            if (line.find(" 412 ") != std::string_view::npos)
                ++preconditionFailures;
        };
        auto started = Server::PlayersServer::Start(options);
        if (!started)
            throw std::runtime_error(started.GetError().message);
        server = std::move(started.Value());
        CommunityModule::SetUp(server->BaseUrl());
    }

    ~PlayersTableTest() override
    {
        HttpClient::Shared().CancelAll();
        // Members die in reverse order, the counter before the server. Stopping here keeps the log
        // callback, which holds `this`, from touching a counter that is already gone.
        server->Stop();
    }

    // The stored value at `key` (null when none), read with a request of its own.
    nlohmann::json Stored(const std::string& key)
    {
        nlohmann::json value;
        // The callback writes to a local by reference, which is valid only because Settle finishes
        // the request before this function returns.
        HttpClient::Shared().Get(DatabaseManager::PlayerUrl(key)).Then([&](const Engine::HttpResponse& r) { value = nlohmann::json::parse(r.body); });
        Settle();
        return value;
    }

    void Put(const UserData& record)
    {
        // Stays 0 when no response arrives, so a failed request does not pass for a stored record.
        long status = 0;
        HttpClient::Shared().Put(DatabaseManager::PlayerUrl(record.name), record.ToJson().dump()).Then([&](const Engine::HttpResponse& r) { status = r.status; });
        Settle();
        ASSERT_EQ(status, 200);
    }
};

TEST_F(PlayersTableTest, AFreeNameIsWrittenThenStoredAndTheListShowsIt)
{
    list->UpdateList();
    EXPECT_TRUE(dialog->isOpen) << "an unregistered user is asked to register";
    Settle();

    // Spaces are dropped and capitals lowered, so both the key and the stored name are
    // "newplayer".
    Register("  New Player ");
    nlohmann::json stored = Stored("newplayer");
    ASSERT_TRUE(stored.is_object()) << stored;
    EXPECT_EQ(stored["name"], "newplayer");
    EXPECT_TRUE(Engine::Guid::IsGuid(stored["guid"].get<std::string>()));
    // The length pins the form with hyphens: 32 digits and 4 hyphens.
    EXPECT_EQ(stored["guid"].get<std::string>().size(), 36u);
    EXPECT_EQ(stored["likes"], 0);
    EXPECT_EQ(stored["time"], 0);
    EXPECT_EQ(ProfileName(), "newplayer");
    EXPECT_FALSE(dialog->isOpen);
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(Visible(registration->error));
    // The test does not load the list again after registering; the new row comes from the
    // registration itself.
    EXPECT_EQ(RowNames(), std::vector<std::string> { "newplayer" });
}

TEST_F(PlayersTableTest, ATakenNameShowsTheMessageAndWritesNothing)
{
    UserData owner("takenname");
    owner.likes = 7;
    owner.time = 120;
    Put(owner);
    dialog->Open();
    // Differs from the stored key only in its capitals, so it must meet the same record.
    Register("TakenName");
    EXPECT_TRUE(Visible(registration->validation));
    EXPECT_FALSE(Visible(registration->error));
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(dialog->isOpen);
    EXPECT_FALSE(ProfileName());
    // The whole record is compared, guid included. Parsing the dump gives both sides the same JSON
    // type, for which member order does not matter.
    EXPECT_EQ(Stored("takenname"), nlohmann::json::parse(owner.ToJson().dump()));
}

// A second device stands beside the fixture's: its own registration dialog over the same
// server. Both press in the same frame; the server's conditional create lets exactly one in.
TEST_F(PlayersTableTest, TwoDevicesRegisteringOneFreeNameAtOnceExactlyOneGetsIt)
{
    auto& box = scene.CreateObject("SecondRegistration");
    box.AddComponent<Engine::CanvasGroup>();
    auto& secondDialog = box.AddComponent<Core::Dialog>();
    auto& second = box.AddComponent<RegistrationUI>();
    second.nameValue = &box.AddChild("Name").AddComponent<Engine::InputField>();
    second.validation = &box.AddChild("Validation").AddComponent<Engine::Text>();
    second.validation->Object().SetActive(false);

    for (std::string name : { "racer", "другой", "samename" }) {
        SCOPED_TRACE(name);
        dialog->Open();
        secondDialog.Open();
        registration->validation->Object().SetActive(false);
        second.validation->Object().SetActive(false);
        registration->nameValue->SetText(name);
        second.nameValue->SetText(name);
        registration->Registration();
        second.Registration();
        Settle();
        bool firstWon = !dialog->isOpen, secondWon = !secondDialog.isOpen;
        EXPECT_NE(firstWon, secondWon) << "exactly one device registers the name";
        EXPECT_EQ(Visible(registration->validation), secondWon) << "the other is told the name is taken";
        EXPECT_EQ(Visible(second.validation), firstWon);
        EXPECT_FALSE(Visible(registration->error));
        nlohmann::json stored = Stored(name);
        ASSERT_TRUE(stored.is_object());
        EXPECT_EQ(stored["likes"], 0);
        EXPECT_EQ(ProfileName(), name);
    }
    // How many of the three races the server settled with a refused create (the others were
    // settled by the loser's read finding the winner's record).
    RecordProperty("refusedCreates", preconditionFailures.load());
}

// Typed with a combining mark on one device and precomposed on another: one key, so the second
// is told the name is taken and nothing is stored under the decomposed spelling.
TEST_F(PlayersTableTest, ANameAndItsDecomposedSpellingAreOneKey)
{
    dialog->Open();
    Register("Zoe\u0308y");
    EXPECT_EQ(ProfileName(), "zo\u00eby");
    EXPECT_EQ(Stored("zo\u00eby")["name"], "zo\u00eby");
    EXPECT_TRUE(Stored("zoe\u0308y").is_null());

    // The other device, as yet without a name.
    SaveUserController::Model->name.reset();
    dialog->Open();
    Register("zo\u00eby");
    EXPECT_TRUE(Visible(registration->validation));
    EXPECT_TRUE(dialog->isOpen);
    EXPECT_FALSE(ProfileName());
}

// Records that other clients wrote badly into the table: the page lists the rest and says nothing.
TEST_F(PlayersTableTest, BadRecordsInTheTableLeaveTheOthersListed)
{
    UserData good("goodone");
    good.time = 7;
    Put(good);
    for (auto [key, value] : { std::pair { "number", "5" }, { "wrongtype", R"({"name":"wrongtype","likes":"many"})" }, { "negative", R"({"name":"negative","time":-1})" } }) {
        long status = 0;
        HttpClient::Shared().Put(DatabaseManager::PlayerUrl(key), value).Then([&](const Engine::HttpResponse& r) { status = r.status; });
        Settle();
        ASSERT_EQ(status, 200) << key;
    }
    list->LoadList();
    Settle();
    EXPECT_EQ(RowNames(), std::vector<std::string> { "goodone" });
    EXPECT_FALSE(Visible(list->message));
    EXPECT_EQ(sandbox.LinesContaining("is left out").size(), 3u);
}

TEST_F(PlayersTableTest, TheListIsOrderedByTimeAndRowsAreNamedByKey)
{
    // Stored as 10, 30, 20, with keys that are also in alphabetical order, so neither the order of
    // writing nor that of the keys gives the expected rows.
    const std::pair<const char*, float> players[] = { { "tenten", 10 }, { "thirty", 30 }, { "twenty", 20 } };
    for (auto [name, time] : players) {
        UserData record(name);
        record.time = time;
        Put(record);
    }
    list->LoadList();
    Settle();
    EXPECT_EQ(RowNames(), (std::vector<std::string> { "thirty", "twenty", "tenten" }));
    auto* row = content->Find("thirty")->GetComponent<Model::UserItem>();
    EXPECT_EQ(row->mainTextLogo->text, "TH");
}

TEST_F(PlayersTableTest, TheListIsReadInPagesByTimeAndTheOwnPlaceIsCounted)
{
    // 130 players on 40 training times: ties straddle every page's end.
    constexpr int PLAYERS = 130;
    std::multiset<float, std::greater<>> times;
    for (int i = 0; i < PLAYERS; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "p%03d", i);
        UserData record(name);
        record.time = float(i % 40) * 1.5f;
        times.insert(record.time);
        Put(record);
    }
    // Far down the table, so that its row is not on the first page.
    SaveUserController::Model->name = "p041";
    auto timesOfRows = [&] {
        std::vector<float> shown;
        for (auto& name : RowNames())
            shown.push_back(float(std::stoi(name.substr(1)) % 40) * 1.5f);
        return shown;
    };
    list->LoadList();
    Settle();
    std::vector<float> all(times.begin(), times.end());
    EXPECT_EQ(timesOfRows(), std::vector<float>(all.begin(), all.begin() + NetworkController::PAGE_SIZE));
    // p041 has 1.5; more have the times of 2 to 9 (four players each) and 10 to 39 (three each).
    EXPECT_EQ(list->OwnPlace(), std::optional<std::size_t>(8 * 4 + 30 * 3 + 1));

    for (int page = 0; page < 4; ++page) {
        list->LoadMore();
        Settle();
    }
    auto names = RowNames();
    EXPECT_EQ(timesOfRows(), all) << "every player once, most training time first";
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), std::size_t(PLAYERS));
}

TEST_F(PlayersTableTest, ALikeGoesToTheOwnRecordAndUpdatesItsRow)
{
    UserData own("mine");
    own.likes = 4;
    Put(own);
    UserData other("other");
    Put(other);
    SaveUserController::UpdateUserName("mine");
    list->UpdateList();
    Settle();
    EXPECT_FALSE(dialog->isOpen);

    list->SetLike();
    Settle();
    EXPECT_EQ(Stored("mine")["likes"], 5);
    EXPECT_EQ(Stored("other")["likes"], 0);
    // The list is not loaded again by the test, so the 5 in the row shows that the like updated
    // it.
    auto* row = content->Find("mine")->GetComponent<Model::UserItem>();
    EXPECT_NE(row->descriptionText->text.find("<b>5</b>"), std::string::npos) << row->descriptionText->text;
}

TEST_F(PlayersTableTest, LikesStartedTogetherByTwoClientsBothCount)
{
    UserData own("mine");
    own.likes = 4;
    Put(own);
    SaveUserController::UpdateUserName("mine");
    // Two presses in one frame: the second waits for the first write, so one device never races
    // itself and nothing is refused. (Refusals and retries between devices are tested against
    // a scripted server in NetworkFaultTest.)
    list->SetLike();
    list->SetLike();
    Settle();
    EXPECT_EQ(Stored("mine")["likes"], 6);
    EXPECT_EQ(preconditionFailures.load(), 0);
}

// Presses one frame apart, faster than a read and a write take: on one device, then on two
// devices pressing together (a second players page stands for the second device).
TEST_F(PlayersTableTest, EveryLikeCountsOnOneDeviceAndOnTwo)
{
    UserData own("mine");
    Put(own);
    SaveUserController::UpdateUserName("mine");
    list->UpdateList();
    Settle();
    for (int press = 0; press < 10; ++press) {
        list->SetLike();
        TimedStep();
    }
    Settle();
    int oneDevice = Stored("mine")["likes"];
    RecordProperty("likesStoredOfTenOnOneDevice", oneDevice);
    EXPECT_EQ(oneDevice, 10);
    auto* row = content->Find("mine")->GetComponent<Model::UserItem>();
    EXPECT_NE(row->descriptionText->text.find("<b>10</b>"), std::string::npos) << row->descriptionText->text;

    auto& otherDevice = scene.CreateObject("OtherDevice").AddComponent<NetworkController>();
    for (int press = 0; press < 10; ++press) {
        list->SetLike();
        otherDevice.SetLike();
        TimedStep();
    }
    Settle();
    int twoDevices = int(Stored("mine")["likes"]) - oneDevice;
    RecordProperty("likesStoredOfTwentyOnTwoDevices", twoDevices);
    EXPECT_EQ(twoDevices, 20);
}

TEST_F(PlayersTableTest, AFinishedTrainingPushesTheNewTotal)
{
    UserData own("runner");
    own.likes = 3;
    own.time = 5;
    Put(own);
    SaveUserController::UpdateUserName("runner");
    SaveUserController::AddTrainingTime(90);
    Settle();
    SaveUserController::AddTrainingTime(30);
    Settle();
    nlohmann::json stored = Stored("runner");
    // 90 + 30 = 120. The push replaces the stored time with the profile's own total; adding to the
    // stored 5 would give 125.
    EXPECT_EQ(stored["time"], 120);
    EXPECT_EQ(stored["likes"], 3);
    EXPECT_EQ(stored["guid"], own.guid);
}

TEST_F(PlayersTableTest, NoPushWithoutARecordOrAName)
{
    SaveUserController::AddTrainingTime(90);
    // Checked without Settle, since a request that had been started would still be pending here.
    EXPECT_EQ(HttpClient::Shared().PendingCount(), 0) << "no name: nothing goes to the network";
    SaveUserController::UpdateUserName("ghost");
    SaveUserController::AddTrainingTime(10);
    Settle();
    EXPECT_TRUE(Stored("ghost").is_null()) << "no record at the key: nothing is written";
}

TEST_F(PlayersTableTest, KeysWithReservedUrlCharactersStayOneSegment)
{
    // Left unencoded, the "?" in the first key would end the path after "a" and turn the rest into
    // a query.
    for (std::string key : { "a?b%c", "путник", "a b" }) {
        UserData record(key);
        Put(record);
        EXPECT_EQ(Stored(key)["name"], key) << key;
    }
}

}
