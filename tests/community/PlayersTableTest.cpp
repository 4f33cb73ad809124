#include "app/community/CommunityModule.h"
#include "app/store/SaveUserController.h"
#include "engine/services/Guid.h"
#include "server/PlayersServer.h"
#include "tests/community/PlayersFixture.h"

#include <nlohmann/json.hpp>

#include <atomic>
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
    std::filesystem::path folder;
    std::unique_ptr<Server::PlayersServer> server;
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
        server->Stop();
    }

    // The stored value at `key` (null when none), read with a request of its own.
    nlohmann::json Stored(const std::string& key)
    {
        nlohmann::json value;
        HttpClient::Shared().Get(DatabaseManager::PlayerUrl(key)).Then([&](const Engine::HttpResponse& r) { value = nlohmann::json::parse(r.body); });
        Settle();
        return value;
    }

    void Put(const UserData& record)
    {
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

    Register("  New Player ");
    nlohmann::json stored = Stored("newplayer");
    ASSERT_TRUE(stored.is_object()) << stored;
    EXPECT_EQ(stored["name"], "newplayer");
    EXPECT_TRUE(Engine::Guid::IsGuid(stored["guid"].get<std::string>()));
    EXPECT_EQ(stored["guid"].get<std::string>().size(), 36u);
    EXPECT_EQ(stored["likes"], 0);
    EXPECT_EQ(stored["time"], 0);
    EXPECT_EQ(ProfileName(), "newplayer");
    EXPECT_FALSE(dialog->isOpen);
    EXPECT_FALSE(LoadingShown());
    EXPECT_FALSE(Visible(registration->error));
    EXPECT_EQ(RowNames(), std::vector<std::string> { "newplayer" });
}

TEST_F(PlayersTableTest, ATakenNameShowsTheMessageAndWritesNothing)
{
    UserData owner("takenname");
    owner.likes = 7;
    owner.time = 120;
    Put(owner);
    dialog->Open();
    Register("TakenName");
    EXPECT_TRUE(Visible(registration->validation));
    EXPECT_FALSE(Visible(registration->error));
    EXPECT_FALSE(LoadingShown());
    EXPECT_TRUE(dialog->isOpen);
    EXPECT_FALSE(ProfileName());
    EXPECT_EQ(Stored("takenname"), nlohmann::json::parse(owner.ToJson().dump()));
}

TEST_F(PlayersTableTest, TheListIsOrderedByTimeAndRowsAreNamedByKey)
{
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
    auto* row = content->Find("mine")->GetComponent<Model::UserItem>();
    EXPECT_NE(row->descriptionText->text.find("<b>5</b>"), std::string::npos) << row->descriptionText->text;
}

TEST_F(PlayersTableTest, LikesStartedTogetherByTwoClientsBothCount)
{
    UserData own("mine");
    own.likes = 4;
    Put(own);
    SaveUserController::UpdateUserName("mine");
    // When both reads are answered before either write goes out, the second write meets a changed
    // record, is refused, and reads again; when the server answers the second read after the
    // first write, there is nothing to refuse. Either way both likes count. (The refusal and the
    // retries are tested against a scripted server in NetworkFaultTest.)
    list->SetLike();
    list->SetLike();
    Settle();
    EXPECT_EQ(Stored("mine")["likes"], 6);
    EXPECT_LE(preconditionFailures.load(), 1);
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
    EXPECT_EQ(stored["time"], 120);
    EXPECT_EQ(stored["likes"], 3);
    EXPECT_EQ(stored["guid"], own.guid);
}

TEST_F(PlayersTableTest, NoPushWithoutARecordOrAName)
{
    SaveUserController::AddTrainingTime(90);
    EXPECT_EQ(HttpClient::Shared().PendingCount(), 0) << "no name: nothing goes to the network";
    SaveUserController::UpdateUserName("ghost");
    SaveUserController::AddTrainingTime(10);
    Settle();
    EXPECT_TRUE(Stored("ghost").is_null()) << "no record at the key: nothing is written";
}

TEST_F(PlayersTableTest, KeysWithReservedUrlCharactersStayOneSegment)
{
    for (std::string key : { "a?b%c", "путник", "a b" }) {
        UserData record(key);
        Put(record);
        EXPECT_EQ(Stored(key)["name"], key) << key;
    }
}

}
