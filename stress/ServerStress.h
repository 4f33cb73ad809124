#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Stress {

// Kills kelvara-players-server with SIGKILL while clients write, over and over: each round
// starts the server on its database, checks that every write acknowledged before the last kill
// is there with its value, lets the clients PUT values under keys of their own on kept-alive
// connections for a random time, and kills the server in the middle of their requests. A write
// answered 200 counts as acknowledged; one cut off by the kill may or may not have landed.
class ServerStress {
public:
    struct Options {
        std::filesystem::path server;
        std::filesystem::path workFolder;
        int kills = 20;
        int clients = 4;
        std::uint32_t seed = 1;
    };

    struct Figures {
        int kills = 0;
        long writesSent = 0;
        long writesAcknowledged = 0;
        // Acknowledged writes found with their value (or with the client's later, unanswered
        // value of the same key) after a restart.
        long writesVerified = 0;
        // Answers other than 200 while the server ran (503 when it is busy, say).
        long writesRefused = 0;
        std::vector<std::string> failures;
        std::chrono::milliseconds time { 0 };
    };

    static Figures Run(const Options& options);
};

}
