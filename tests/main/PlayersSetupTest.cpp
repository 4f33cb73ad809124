/*
 * Checks that players' records are served either from a local table kept in a data directory or
 * from a given URL that needs no local server. Both tests call Start() and then read the address
 * it left in the static DatabaseManager::data. That state is shared by the whole process, so each
 * test starts its own setup before using it.
 */
#include "app/community/DatabaseManager.h"
#include "app/main/PlayersSetup.h"
#include "engine/services/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

std::optional<Engine::HttpResponse> Send(Engine::HttpPromise promise)
{
    std::optional<Engine::HttpResponse> response;
    promise.Then([&](const Engine::HttpResponse& r) { response = r; });
    auto& http = Engine::HttpClient::Shared();
    // At most 500 rounds of 20 ms, about ten seconds. With no answer by then the result is empty,
    // so callers check it before reading it.
    for (int i = 0; i < 500 && http.PendingCount() > 0; ++i) {
        http.WaitForCompletion(20ms);
        http.Poll();
    }
    return response;
}

TEST(PlayersSetupTest, TheEmbeddedTableLivesInTheDataDirectoryAcrossRuns)
{
    auto data = std::filesystem::temp_directory_path() / ("kelvara-players-setup-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    {
        auto players = Main::PlayersSetup::Start("embedded", data);
        ASSERT_TRUE(DatabaseManager::data.starts_with("http://127.0.0.1:")) << DatabaseManager::data;
        // A record the table's rules let a new player write.
        auto written = Send(Engine::HttpClient::Shared().Put(DatabaseManager::PlayerUrl("alice"),
            R"({"name":"alice","guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":0,"time":9})"));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->status, 200);
    }
    EXPECT_TRUE(std::filesystem::exists(Main::PlayersSetup::DatabaseFile(data)));
    {
        // The first setup left its scope above, so this start can find alice only in what the data
        // directory kept.
        auto players = Main::PlayersSetup::Start("embedded", data);
        auto read = Send(Engine::HttpClient::Shared().Get(DatabaseManager::PlayerUrl("alice")));
        ASSERT_TRUE(read);
        // The keys come back in alphabetical order, not in the order they were sent.
        EXPECT_EQ(read->body, R"({"guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":0,"name":"alice","time":9})");
    }
    std::filesystem::remove_all(data);
}

TEST(PlayersSetupTest, AUrlIsUsedAsItStandsAndStartsNoServer)
{
    auto data = std::filesystem::temp_directory_path() / ("kelvara-players-url-" + std::to_string(::getpid()));
    auto players = Main::PlayersSetup::Start("https://example.firebaseio.com/", data);
    EXPECT_EQ(DatabaseManager::data, "https://example.firebaseio.com/");
    // The URL's trailing slash is kept, hence the two slashes before players.json.
    EXPECT_EQ(DatabaseManager::PlayersUrl(), "https://example.firebaseio.com//players.json");
    EXPECT_FALSE(std::filesystem::exists(data));
}

}
