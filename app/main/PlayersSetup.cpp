/*
 * Hands the community module the base URL of the players table, first starting a server in this
 * process when the table is embedded. Start returns an object on each path, so a null check does
 * not reveal a failed start. Only a successful embedded start fills its server.
 */
#include "app/main/PlayersSetup.h"

#include "app/community/CommunityModule.h"
#include "engine/core/Log.h"
#include "server/PlayersServer.h"
#include "server/rules/AccessRules.h"

namespace Main {

std::filesystem::path PlayersSetup::DatabaseFile(const std::filesystem::path& dataDirectory) { return dataDirectory / "players" / "players.db"; }

std::unique_ptr<PlayersSetup> PlayersSetup::Start(const std::string& playersUrl, const std::filesystem::path& dataDirectory)
{
    std::unique_ptr<PlayersSetup> setup(new PlayersSetup);
    if (playersUrl != "embedded") {
        CommunityModule::SetUp(playersUrl);
        return setup;
    }
    Server::PlayersServerOptions options;
    options.databaseFile = DatabaseFile(dataDirectory).string();
    options.workerThreads = 2;
    // One user's table: one event thread is plenty.
    options.eventThreads = 1;
    // The table's own rules, as on a shared server: the application writes only what they allow.
    options.rules = Server::Rules::AccessRules::Players();
    auto started = Server::PlayersServer::Start(options);
    if (!started) {
        Engine::Log::Error("The embedded players table cannot start: " + started.GetError().message);
        CommunityModule::SetUp({});
        return setup;
    }
    setup->server = std::move(started.Value());
    Engine::Log::Info("Players table: " + setup->server->BaseUrl());
    // The address is asked of the started server, so this must follow the move into setup.
    CommunityModule::SetUp(setup->server->BaseUrl());
    return setup;
}

PlayersSetup::~PlayersSetup()
{
    // Null for a hosted table and after a failed start.
    if (server)
        server->Stop();
}

}
