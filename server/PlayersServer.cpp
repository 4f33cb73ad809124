#include "server/PlayersServer.h"

#include "server/FirebaseHandler.h"
#include "server/HttpServer.h"
#include "server/TreeStore.h"

#include <cstdio>

namespace Server {

namespace {

std::string AccessLine(const HttpAccessEntry& entry)
{
    char duration[32];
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
    std::unique_ptr<PlayersServer> server(new PlayersServer());
    server->host = options.host;
    int workers = std::max(1, options.workerThreads);

    HttpServerOptions http;
    http.host = options.host;
    http.port = options.port;
    http.workerThreads = workers;
    http.maxBodyBytes = options.maxBodyBytes;
    http.requestTimeout = options.requestTimeout;
    http.idleTimeout = options.idleTimeout;
    // The port is claimed before the database is opened, so a start that cannot listen (the
    // port is taken, the address is not ours) leaves no database file behind.
    auto listening = KELVARA_TRY(HttpServer::Listen(http));
    server->store = KELVARA_TRY(TreeStore::Open(options.databaseFile, options.durability, workers));
    server->handler = std::make_unique<FirebaseHandler>(*server->store, options.authSecret);

    HttpServer::AccessLog accessLog;
    if (options.accessLog) {
        accessLog = [log = options.accessLog](const HttpAccessEntry& entry) { log(AccessLine(entry)); };
    }
    FirebaseHandler* handler = server->handler.get();
    listening->Serve([handler](const HttpRequest& request) { return handler->Handle(request); }, std::move(accessLog));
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
    if (http)
        http->Stop();
    handler.reset();
    store.reset();
}

}
