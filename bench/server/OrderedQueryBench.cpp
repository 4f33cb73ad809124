// Ordered queries of the players table in one store, answered both ways in one run: by scanning
// every row of the location (what a store without an index of the child does) and through the
// store's index of the child, plus the cost of a write of one record before and after the index
// exists. Seeds PLAYERS players with a "time" each, then times each query form.
//
// Usage: players_ordered_query_bench DATABASE [PLAYERS] [ROUNDS]
// DATABASE is a postgresql:// URI or an SQLite file, emptied first.

#include "server/QueryFilter.h"
#include "server/RequestOptions.h"
#include "server/TableStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace Server;
using nlohmann::json;

namespace {

DatabasePath Path(const std::string& text) { return DatabasePath::FromRelative(text).Value(); }

double Seconds(std::chrono::steady_clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

json Player(int i, int time) { return { { "name", "p" + std::to_string(i) }, { "likes", i % 13 }, { "time", time } }; }

// The keys of the answer, read as the handler read it before the PostgreSQL index: one pass over
// every row for the ordering values, then the chosen children one by one.
Engine::Result<size_t> Scanned(TreeConnection& connection, const DatabasePath& location, const Query& query)
{
    std::string orderChild = query.child.Encoded();
    std::vector<QueryChild> children;
    KELVARA_TRY_VOID(connection.Scan(location, [&](const TreeConnection::Row& row) -> Engine::Result<void> {
        std::string_view path = row.relativePath;
        size_t slash = path.find('/');
        if (path.empty())
            return {};
        std::string_view key = path.substr(0, slash);
        if (children.empty() || children.back().key != key)
            children.push_back({ std::string(key), json(), false });
        if (slash != std::string_view::npos && path.substr(slash + 1) == orderChild)
            children.back().value = KELVARA_TRY(row.Value());
        return {};
    }));
    size_t read = 0;
    for (const auto& child : QueryFilter::Apply(std::move(children), query))
        read += KELVARA_TRY(connection.Read(location.Child(child.key))).size();
    return read;
}

Engine::Result<size_t> Indexed(TreeConnection& connection, const DatabasePath& location, const Query& query)
{
    auto candidates = KELVARA_TRY(connection.IndexCandidates(location, query));
    if (!candidates)
        return Engine::MakeError("the index does not serve this query");
    std::vector<std::string> keys;
    for (auto& child : QueryFilter::Apply(std::move(*candidates), query))
        keys.push_back(std::move(child.key));
    size_t read = 0;
    // All records at once, as the handler reads them.
    for (const auto& value : KELVARA_TRY(connection.ReadChildren(location, keys)))
        read += value.size();
    return read;
}

// Mean seconds of `rounds` writes of one record each.
double TimeWrites(TableStore& store, int players, int rounds, int salt)
{
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        int key = (i * 7919 + salt) % players;
        std::string path = "players/p" + std::to_string(key);
        auto written = store.Write(Path(path), [&](TreeConnection& connection) { return connection.Replace(Path(path), Player(key, i + salt)); });
        if (!written) {
            std::fprintf(stderr, "write: %s\n", written.GetError().message.c_str());
            return -1;
        }
    }
    return Seconds(std::chrono::steady_clock::now() - start) / rounds;
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATABASE [PLAYERS] [ROUNDS]\n", argv[0]);
        return 2;
    }
    std::string database = argv[1];
    int players = argc > 2 ? std::stoi(argv[2]) : 100000;
    int rounds = argc > 3 ? std::stoi(argv[3]) : 20;
    auto opened = TableStore::Open(database, Durability::Normal, 1);
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.GetError().message.c_str());
        return 1;
    }
    auto store = std::move(opened.Value());
    DatabasePath location = Path("players");

    json table = json::object();
    for (int i = 0; i < players; ++i)
        table["p" + std::to_string(i)] = Player(i, (i * 7919) % (players / 2 + 1));
    auto seeded = store->Write(location, [&](TreeConnection& connection) { return connection.Replace(location, table); });
    if (!seeded) {
        std::fprintf(stderr, "seed: %s\n", seeded.GetError().message.c_str());
        return 1;
    }
    int writeRounds = 2000;
    double writeBefore = TimeWrites(*store, players, writeRounds, 1);
    auto created = store->CreateIndex(location, Path("time"));
    if (!created) {
        std::fprintf(stderr, "index: %s\n", created.GetError().message.c_str());
        return 1;
    }
    double writeAfter = TimeWrites(*store, players, writeRounds, 2);

    const char* queries[] = {
        "orderBy=%22time%22&limitToLast=50",
        "orderBy=%22time%22&limitToLast=10",
        "orderBy=%22time%22&startAt=1000&limitToFirst=50",
        "orderBy=%22time%22&endAt=20000&limitToLast=50",
        "orderBy=%22time%22&equalTo=777",
    };
    std::printf("| query | players | scan ms | index ms | scan ÷ index |\n|---|---:|---:|---:|---:|\n");
    for (const char* raw : queries) {
        Query query = *RequestOptions::Parse(raw).Value().query;
        double times[2] = { 0, 0 };
        size_t answers[2] = { 0, 0 };
        for (int way = 0; way < 2; ++way) {
            auto start = std::chrono::steady_clock::now();
            for (int round = 0; round < rounds; ++round) {
                auto read = store->Read([&](TreeConnection& connection) -> Engine::Result<void> {
                    answers[way] = KELVARA_TRY(way == 0 ? Scanned(connection, location, query) : Indexed(connection, location, query));
                    return {};
                });
                if (!read) {
                    std::fprintf(stderr, "%s: %s\n", raw, read.GetError().message.c_str());
                    return 1;
                }
            }
            times[way] = Seconds(std::chrono::steady_clock::now() - start) / rounds;
        }
        if (answers[0] != answers[1]) {
            std::fprintf(stderr, "%s: the answers differ\n", raw);
            return 1;
        }
        std::printf("| `%s` | %d | %.2f | %.3f | %.0f |\n", raw, players, times[0] * 1e3, times[1] * 1e3, times[0] / times[1]);
    }
    std::printf("\nwrite of one record (--sync normal), mean of %d: %.1f µs without the index, %.1f µs with it\n", writeRounds, writeBefore * 1e6,
        writeAfter * 1e6);
    return 0;
}
