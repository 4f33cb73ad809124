#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace Server {
class PlayersServer;
}

namespace Main {

// Where the players table lives for this run. "embedded" starts the players server inside the
// application on a loopback port with its database in the data directory, so a fresh install
// works offline and every run of one data directory sees the same table; any other value is the
// base URL of a hosted database or a shared server.
class PlayersSetup {
public:
    // Points the community module at the table (CommunityModule::SetUp). The embedded server
    // lives as long as the returned object; when it cannot start, the error is logged and the
    // players table stays unreachable.
    static std::unique_ptr<PlayersSetup> Start(const std::string& playersUrl, const std::filesystem::path& dataDirectory);
    ~PlayersSetup();

    // The embedded server's database file.
    static std::filesystem::path DatabaseFile(const std::filesystem::path& dataDirectory);

private:
    PlayersSetup() = default;
    std::unique_ptr<Server::PlayersServer> server;
};

}
