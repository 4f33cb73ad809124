/*
 * Assembles the server from its parts and takes it down again. Start() checks the options, claims
 * the port, then builds the cache, the store and the handler on top of them, and begins serving
 * last. Requests go from the HTTP server to the handler, which works on the store and the cache;
 * the store reports its writes to the cache. These links are raw pointers and references, so
 * Stop() depends on its order.
 */
#include "server/PlayersServer.h"

#include "server/FirebaseHandler.h"
#include "server/HttpServer.h"
#include "server/MemoryBudget.h"
#include "server/ReadCache.h"
#include "server/TableStore.h"
#include "server/rules/AccessRules.h"

#include <cstdio>

namespace Server {

namespace {

std::string AccessLine(const HttpAccessEntry& entry)
{
    char duration[32];
    // A count of 1234 prints as "1.23ms".
    std::snprintf(duration, sizeof duration, "%.2fms", double(entry.duration.count()) / 1000.0);
    return entry.remoteAddress + " " + entry.method + " " + FirebaseHandler::LoggableTarget(entry.target) + " "
        + std::to_string(entry.status) + " " + duration;
}

}

PlayersServer::PlayersServer() = default;

PlayersServer::~PlayersServer()
{
    Stop();
}

Engine::Result<std::unique_ptr<PlayersServer>> PlayersServer::Start(const PlayersServerOptions& options)
{
    if (options.databaseFile.empty())
        return Engine::MakeError("the players server needs a database file");
    // The budget below is the difference of these two unsigned sizes, which would wrap around if
    // the cache were the larger.
    if (options.memoryLimitBytes <= options.cacheBytes)
        return Engine::MakeError("the memory limit must be larger than the read cache (" + std::to_string(options.cacheBytes) + " bytes)");
    std::unique_ptr<PlayersServer> server(new PlayersServer());
    server->host = options.host;
    int workers = std::max(1, options.workerThreads);

    HttpServerOptions http;
    http.host = options.host;
    http.port = options.port;
    http.workerThreads = workers;
    http.eventThreads = options.eventThreads;
    http.maxBodyBytes = options.maxBodyBytes;
    http.maxConnections = options.maxConnections;
    http.headTimeout = options.headTimeout;
    http.requestTimeout = options.requestTimeout;
    http.idleTimeout = options.idleTimeout;
    // The cache's share is taken off first: with the defaults, 512 MiB less 64 MiB leaves 448 MiB.
    // The HTTP server and the handler draw on this one budget.
    server->memory = std::make_shared<MemoryBudget>(options.memoryLimitBytes - options.cacheBytes);
    http.memoryBudget = server->memory;
    // The port is claimed before the database is opened, so a start that cannot listen (the
    // port is taken, the address is not ours) leaves no database file behind.
    auto listening = KELVARA_TRY(HttpServer::Listen(http));

    server->cache = std::make_unique<ReadCache>(options.cacheBytes);
    ReadCache* cache = server->cache.get();
    auto encoded = [](const std::vector<DatabasePath>& paths) {
        std::vector<std::string> locations;
        locations.reserve(paths.size());
        for (const auto& path : paths)
            locations.push_back(path.Encoded());
        return locations;
    };
    TableStore::Observer observer;
    // The observer holds the bare cache pointer, so the cache must outlive the store.
    observer.writesStarting = [cache, encoded](const std::vector<DatabasePath>& paths) { cache->WritesStarting(encoded(paths)); };
    observer.writesFinished = [cache, encoded](const std::vector<DatabasePath>& paths) { cache->WritesFinished(encoded(paths)); };
    server->store = KELVARA_TRY(TableStore::Open(options.databaseFile, options.durability, workers, std::move(observer)));
    // The store keeps the children that the rules index in indexes of their own; a database
    // that has them already keeps them as they are.
    if (options.rules) {
        for (const auto& index : options.rules->LiteralIndexes())
            KELVARA_TRY_VOID(server->store->CreateIndex(index.location, index.child));
    }
    server->handler = std::make_unique<FirebaseHandler>(*server->store, *cache, options.authSecret, options.rules);
    server->handler->HoldRequestsIn(server->memory);

    HttpServer::AccessLog accessLog;
    if (options.accessLog) {
        // The callback is copied into the closure, so the caller's options need not outlive
        // Start().
        accessLog = [log = options.accessLog](const HttpAccessEntry& entry) { log(AccessLine(entry)); };
    }
    FirebaseHandler* handler = server->handler.get();
    HttpService service;
    service.answerAtOnce = [handler](const HttpRequest& request) { return handler->AnswerAtOnce(request); };
    service.handle = [handler](const HttpRequest& request, HttpResponder respond) { handler->Handle(request, respond); };
    // Serving starts only now that the indexes and the handler exist, since the callbacks use the
    // handler through a bare pointer.
    listening->Serve(std::move(service), std::move(accessLog));
    server->http = std::move(listening);
    return server;
}

uint16_t PlayersServer::Port() const
{
    return http ? http->Port() : 0;
}

std::string PlayersServer::BaseUrl() const
{
    bool ipv6 = host.find(':') != std::string::npos;
    return "http://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(Port()) + "/";
}

void PlayersServer::Stop()
{
    // Null when Start() failed before serving. The HTTP server stops first because its callbacks
    // reach the handler, and it is kept afterwards, so a second call finds it again.
    if (http)
        http->Stop();
    // The store commits the writes still queued before it closes; their answers are dropped.
    store.reset();
    // The handler and the cache go after the store, whose last commits can still call the
    // observer.
    handler.reset();
    cache.reset();
}

}
