// One durable writer on one connection against the disk's one-stream sync rate, in one run.
// Each measurement runs in short slices that take turns, so that all of them meet the same
// disk: a loop of 4 KiB writes each followed by fdatasync in the database's folder (in place,
// and appended to a growing file); PUTs of one player, one after another on one keep-alive
// connection, to a players server in this process with every commit synced (--sync full);
// the same write through the store alone; the PUTs and the store's writes without sync; and a
// GET answered from the read cache (the transport alone). Prints one Markdown table.
//
// Usage: players_durable_writer_bench [SECONDS] [FOLDER] [POSTGRES_URI]
// SECONDS per measurement in all (default 6, in slices of a quarter second); FOLDER for the
// files (default a new one in /tmp); POSTGRES_URI adds the PUTs to a server on that database.
// With BASE_PORT=PORT in the environment, the same PUTs also go to a kelvara-players-server
// already listening on that loopback port (bench/server/durable starts one of another commit).

#include "bench/server/LoadClient.h"
#include "server/PlayersServer.h"
#include "server/TableStore.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double SLICE_SECONDS = 0.25;

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "players_durable_writer_bench: %s\n", message.c_str());
    std::exit(1);
}

// One measurement: `step` does one operation; slices add up.
struct Measurement {
    std::string what;
    std::function<void()> step;
    long operations = 0;
    double seconds = 0;

    void Slice(double length)
    {
        auto start = Clock::now();
        double elapsed = 0;
        while (elapsed < length) {
            step();
            ++operations;
            elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        }
        seconds += elapsed;
    }
    double PerSecond() const { return operations / seconds; }
};

// write(4 KiB) + fdatasync: in place (the same block), or appended to a growing file.
class SyncLoop {
public:
    SyncLoop(std::string file, bool append)
        : file(std::move(file)), append(append)
    {
        fd = open(this->file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || pwrite(fd, block.data(), block.size(), 0) != ssize_t(block.size()) || fdatasync(fd) != 0)
            Fail("cannot write " + this->file);
    }
    ~SyncLoop()
    {
        close(fd);
        std::filesystem::remove(file);
    }
    void Step()
    {
        if (append)
            offset += off_t(block.size());
        if (pwrite(fd, block.data(), block.size(), offset) != ssize_t(block.size()) || fdatasync(fd) != 0)
            Fail("cannot write " + file);
    }

private:
    std::string file;
    bool append;
    int fd = -1;
    off_t offset = 0;
    std::vector<char> block = std::vector<char>(4096, 'k');
};

std::string Record(long i)
{
    return R"({"name":"abcd","guid":"0f8fad5b-d9cb-469f-a165-70867728950e","likes":3,"time":)" + std::to_string(i) + "}";
}

// A players server in this process and one keep-alive connection to it.
class ServerLoop {
public:
    ServerLoop(const std::string& database, Server::Durability durability, bool kept)
        : kept(kept)
    {
        Server::PlayersServerOptions options;
        options.databaseFile = database;
        options.durability = durability;
        auto started = Server::PlayersServer::Start(options);
        if (!started)
            Fail(started.GetError().message);
        server = std::move(started.Value());
        Connect(server->Port());
    }
    // A server of another process.
    explicit ServerLoop(uint16_t port)
        : kept(false)
    {
        Connect(port);
    }
    void Connect(uint16_t port)
    {
        client = std::make_unique<Server::Bench::LoadClient>(port);
        get = Server::Bench::LoadClient::Prepare("GET", "/players/abcd.json");
        for (int i = 0; i < 100; ++i)
            Put();
    }
    void Step()
    {
        if (!kept)
            return Put();
        size_t bytes = 0;
        if (client->Send(get, bytes) != 200)
            Fail("a GET failed");
    }

private:
    void Put()
    {
        size_t bytes = 0;
        if (client->Send(Server::Bench::LoadClient::Prepare("PUT", "/players/abcd.json", Record(++written)), bytes) != 200)
            Fail("a PUT failed");
    }

    bool kept;
    long written = 0;
    std::string get;
    std::unique_ptr<Server::PlayersServer> server;
    std::unique_ptr<Server::Bench::LoadClient> client;
};

// The same record written through the store alone, with no HTTP: the commit and its sync.
class StoreLoop {
public:
    StoreLoop(const std::string& database, Server::Durability durability)
    {
        auto opened = Server::TableStore::Open(database, durability, 1);
        if (!opened)
            Fail(opened.GetError().message);
        store = std::move(opened.Value());
    }
    void Step()
    {
        nlohmann::json record = nlohmann::json::parse(Record(++written));
        auto written = store->Write(path, [&](Server::TreeConnection& connection) { return connection.Replace(path, record); });
        if (!written)
            Fail(written.GetError().message);
    }

private:
    long written = 0;
    Server::DatabasePath path = Server::DatabasePath::FromRelative("players/abcd").Value();
    std::unique_ptr<Server::TableStore> store;
};

}

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 6.0;
    std::string folder;
    bool ownFolder = argc <= 2;
    if (!ownFolder) {
        folder = argv[2];
        std::filesystem::create_directories(folder);
    } else {
        char pattern[] = "/tmp/kelvara-durable-XXXXXX";
        folder = mkdtemp(pattern);
    }
    std::string postgres = argc > 3 ? argv[3] : "";
    std::string run = folder + "/run-" + std::to_string(getpid());
    std::filesystem::create_directories(run);

    SyncLoop inPlace(run + "/sync-in-place", false);
    SyncLoop appended(run + "/sync-append", true);
    ServerLoop sqlite(run + "/players.db", Server::Durability::Full, false);
    StoreLoop store(run + "/store.db", Server::Durability::Full);
    StoreLoop unsyncedStore(run + "/unsynced-store.db", Server::Durability::Normal);
    ServerLoop unsynced(run + "/unsynced.db", Server::Durability::Normal, false);
    ServerLoop transport(run + "/kept.db", Server::Durability::Normal, true);
    std::unique_ptr<ServerLoop> base;
    if (const char* port = std::getenv("BASE_PORT"))
        base = std::make_unique<ServerLoop>(uint16_t(std::atoi(port)));
    std::unique_ptr<ServerLoop> onPostgres;
    if (!postgres.empty())
        onPostgres = std::make_unique<ServerLoop>(postgres, Server::Durability::Full, false);

    std::vector<Measurement> measurements {
        { "write 4 KiB in place + fdatasync (the one-stream sync rate)", [&] { inPlace.Step(); } },
        { "write 4 KiB appended + fdatasync", [&] { appended.Step(); } },
        { "PUT one player, one connection, SQLite", [&] { sqlite.Step(); } },
        { "the same write through the store alone (no HTTP), SQLite", [&] { store.Step(); } },
        { "PUT one player, one connection, SQLite without sync (--sync normal)", [&] { unsynced.Step(); } },
        { "the same write through the store alone without sync, SQLite", [&] { unsyncedStore.Step(); } },
        { "GET one player, one connection, a kept answer (the transport alone)", [&] { transport.Step(); } },
    };
    if (base)
        measurements.push_back({ "PUT one player, one connection, SQLite, the server of BASE_PORT", [&] { base->Step(); } });
    if (onPostgres)
        measurements.push_back({ "PUT one player, one connection, PostgreSQL", [&] { onPostgres->Step(); } });
    int slices = std::max(1, int(seconds / SLICE_SECONDS));
    for (int slice = 0; slice < slices; ++slice) {
        for (auto& measurement : measurements)
            measurement.Slice(seconds / slices);
    }

    const Measurement& sync = measurements.front();
    std::printf("| measurement | operations | per second | ms each | ÷ one-stream fdatasync |\n|---|---:|---:|---:|---:|\n");
    for (const auto& m : measurements)
        std::printf("| %s | %ld | %.0f | %.3f | %.2f |\n", m.what.c_str(), m.operations, m.PerSecond(), 1000.0 / m.PerSecond(), m.PerSecond() / sync.PerSecond());
    std::error_code ignored;
    std::filesystem::remove_all(ownFolder ? folder : run, ignored);
    return 0;
}
