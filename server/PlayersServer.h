#pragma once

#include "engine/core/Result.h"
#include "server/Durability.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace Server {

class FirebaseHandler;
class HttpServer;
class TreeStore;

struct PlayersServerOptions {
    // The SQLite file of the tree; created with its folders when missing.
    std::string databaseFile;
    // Loopback unless told otherwise.
    std::string host = "127.0.0.1";
    // 0 picks a free port.
    uint16_t port = 0;
    // Larger request bodies are answered 413.
    size_t maxBodyBytes = 16 * 1024 * 1024;
    // When set, writes need ?auth=<secret>; reads stay open.
    std::string authSecret;
    int workerThreads = 4;
    Durability durability = Durability::Full;
    std::chrono::milliseconds requestTimeout { 30000 };
    std::chrono::milliseconds idleTimeout { 15000 };
    // One line per answered request: address, method, target (auth hidden), status, duration.
    // Called on the server's own thread; empty logs nothing.
    std::function<void(std::string_view line)> accessLog;
};

// The players table server: the Firebase Realtime Database REST protocol over HTTP/1.1,
// stored in SQLite. Start() returns once the port listens; requests are served on background
// threads until Stop() or destruction. Several servers may run in one process.
class PlayersServer {
public:
    static Engine::Result<std::unique_ptr<PlayersServer>> Start(const PlayersServerOptions& options);
    ~PlayersServer();
    PlayersServer(const PlayersServer&) = delete;
    PlayersServer& operator=(const PlayersServer&) = delete;

    // The port that listens, also when the options asked for 0.
    uint16_t Port() const;
    // The base address for clients, e.g. "http://127.0.0.1:8787/".
    std::string BaseUrl() const;
    // Finishes the requests under way (for at most a few seconds), closes the connections and
    // the database. Safe to call twice; the destructor calls it. Call it from one thread.
    void Stop();

private:
    PlayersServer();

    std::string host;
    std::unique_ptr<TreeStore> store;
    std::unique_ptr<FirebaseHandler> handler;
    std::unique_ptr<HttpServer> http;
};

}
