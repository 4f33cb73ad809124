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

namespace Rules {
class AccessRules;
}
class MemoryBudget;
class ReadCache;
class TableStore;

struct PlayersServerOptions {
    // Where the tree is stored: an SQLite file, created with its folders when missing, or a
    // PostgreSQL database named by a postgresql:// URI, which several servers may share.
    std::string databaseFile;
    // Loopback unless told otherwise.
    std::string host = "127.0.0.1";
    // 0 picks a free port.
    uint16_t port = 0;
    // Larger request bodies are answered 413.
    size_t maxBodyBytes = 16 * 1024 * 1024;
    // A request with ?auth=<secret> or an admin token is not held to the rules; sign-in tokens
    // (AuthToken) are checked with it. Without rules, writes need the secret or an admin token
    // when it is set; reads stay open to requests without an auth value.
    std::string authSecret;
    // The access rules every other request is held to; null leaves the table open, as a
    // development table. Rules::AccessRules::Players() are the players table's own.
    std::shared_ptr<const Rules::AccessRules> rules;
    // Threads that read from the database (one database connection each) and parse writes.
    int workerThreads = 4;
    // Threads that wait on the connections and answer kept reads; 0 picks one a core, at most 4.
    int eventThreads = 0;
    Durability durability = Durability::Full;
    // Time for a request's head to arrive after its first byte.
    std::chrono::milliseconds headTimeout { 5000 };
    // Time for a whole request to arrive.
    std::chrono::milliseconds requestTimeout { 30000 };
    // Time a kept-alive connection may wait for its next request.
    std::chrono::milliseconds idleTimeout { 5000 };
    // Connections open at one time; 0 allows as many as the descriptor limit leaves room for.
    size_t maxConnections = 0;
    // Bytes of read answers kept for reads of locations that did not change since.
    size_t cacheBytes = 64 * 1024 * 1024;
    // The memory that requests and kept answers may take together: request bodies being
    // received or handled, the trees parsed from them, the trees and text of read answers being
    // built, and `cacheBytes`, which must be less. A request that does not fit beside the others
    // gets 503; a write that never could 413, a read 400.
    size_t memoryLimitBytes = 512 * 1024 * 1024;
    // One line per answered request: address, method, target (auth hidden), status, duration.
    // Called on the server's event threads, possibly on several at once; empty logs nothing.
    std::function<void(std::string_view line)> accessLog;
};

// The players table server: the Firebase Realtime Database REST protocol over HTTP/1.1,
// stored in SQLite or PostgreSQL (TableStore). Start() returns once the port listens; requests are served on background
// threads until Stop() or destruction. Several servers may run in one process, each with a
// database of its own: one SQLite file is served by one server at a time, while a PostgreSQL
// database may be served by several at once.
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
    std::shared_ptr<MemoryBudget> memory;
    std::unique_ptr<ReadCache> cache;
    std::unique_ptr<TableStore> store;
    std::unique_ptr<FirebaseHandler> handler;
    std::unique_ptr<HttpServer> http;
};

}
