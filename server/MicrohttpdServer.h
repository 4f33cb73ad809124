#pragma once

#include "engine/core/Result.h"
#include "server/HttpServer.h"

#include <memory>

namespace Server {

// The HTTP server on libmicrohttpd: its thread pool waits on the connections with epoll and
// enforces the connection limit, time-out and per-connection memory; bodies are collected
// here and handed to the same worker pool and handler as the built-in transport's.
class MicrohttpdServer {
public:
    static Engine::Result<std::unique_ptr<MicrohttpdServer>> Listen(HttpServerOptions options);
    ~MicrohttpdServer();
    MicrohttpdServer(const MicrohttpdServer&) = delete;
    MicrohttpdServer& operator=(const MicrohttpdServer&) = delete;

    void Serve(HttpService service, HttpServer::AccessLog accessLog);
    uint16_t Port() const;
    void Stop();

private:
    struct Impl;
    explicit MicrohttpdServer(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl;
};

}
