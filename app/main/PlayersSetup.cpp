/*
 * Decides which address DatabaseManager::data holds: a value other than "embedded" is copied there
 * unchanged, while "embedded" starts a server and publishes the address it reports. The address is
 * global, but the server belongs to the returned object, whose destructor stops it.
 */
#include "app/main/PlayersSetup.h"

#include "app/community/DatabaseManager.h"
#include "engine/core/Log.h"
#include "server/PlayersServer.h"

namespace Main {

std::filesystem::path PlayersSetup::DatabaseFile(const std::filesystem::path& dataDirectory) { return dataDirectory / "players" / "players.db"; }

std::unique_ptr<PlayersSetup> PlayersSetup::Start(const std::string& playersUrl, const std::filesystem::path& dataDirectory)
{
    // The constructor is private, so make_unique could not call it.
    std::unique_ptr<PlayersSetup> setup(new PlayersSetup);
    if (playersUrl != "embedded") {
        DatabaseManager::data = playersUrl;
        return setup;
    }
    Server::PlayersServerOptions options;
    options.databaseFile = DatabaseFile(dataDirectory).string();
    options.workerThreads = 2;
    // One user's table: one event thread is plenty.
    options.eventThreads = 1;
    auto started = Server::PlayersServer::Start(options);
    if (!started) {
        Engine::Log::Error("The embedded players table cannot start: " + started.GetError().message);
        // Drops any earlier address; the caller still gets a non-null object, only without a
        // server.
        DatabaseManager::data.clear();
        return setup;
    }
    setup->server = std::move(started.Value());
    DatabaseManager::data = setup->server->BaseUrl();
    Engine::Log::Info("Players table: " + DatabaseManager::data);
    return setup;
}

PlayersSetup::~PlayersSetup()
{
    // Null for a hosted URL and after a failed start.
    if (server)
        server->Stop();
}

}
