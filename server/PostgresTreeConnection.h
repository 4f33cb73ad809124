#pragma once

#include "engine/core/Result.h"
#include "server/Durability.h"
#include "server/TreeConnection.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace Server {

// One libpq connection to the tree in a PostgreSQL database: the table kelvara_nodes, one row
// per primitive keyed by its path in byte order (COLLATE "C"), its kind and its value's bytes.
// A connection that the database dropped is opened again on its next use; its failures are
// TableStore::Unavailable ones. Used by one thread at a time, inside a transaction opened by
// PostgresStore.
class PostgresTreeConnection final : public TreeConnection {
public:
    // Connects to `uri` (a postgresql:// connection URI) and creates the table when the
    // database has none.
    static Engine::Result<std::unique_ptr<PostgresTreeConnection>> Open(const std::string& uri, Durability durability);
    ~PostgresTreeConnection() override;

    Engine::Result<void> Scan(const DatabasePath& path, const RowVisitor& visitor) override;
    // In one statement: an answer of many records costs one round trip, not one each.
    Engine::Result<void> ScanChildren(const DatabasePath& location, const std::vector<std::string>& keys, const ChildRowVisitor& visitor) override;
    Engine::Result<void> Replace(const DatabasePath& path, const nlohmann::json& stored) override;
    Engine::Result<void> Remove(const DatabasePath& path) override;
    // Through the PostgresChildIndex of the location and the query's child.
    Engine::Result<std::optional<std::vector<QueryChild>>> IndexCandidates(const DatabasePath& location, const Query& query) override;

    // Connects again when the connection was lost.
    Engine::Result<void> Ready();
    // Runs statements without parameters, e.g. "BEGIN".
    Engine::Result<void> Execute(const std::string& sql);
    // Runs one statement with text parameters.
    Engine::Result<void> Execute(const std::string& sql, const std::vector<std::string>& parameters);
    // Ends the transaction under way, if any, without waiting for the database when the
    // connection is lost.
    void Rollback();
    bool InFailedTransaction() const;
    bool Broken() const;
    // The connection's socket, for waiting on notifications; -1 when not connected.
    int Socket() const;
    // The notifications received so far on `channel`, their payloads in arrival order; reads
    // what the socket holds first. Fails when the connection is lost.
    Engine::Result<std::vector<std::string>> TakeNotifications();

    // Runs one query with text parameters; its rows come back in binary, as DecodeLeaf reads
    // the kind and value columns at 1 and 2.
    Engine::Result<std::shared_ptr<const pg_result>> Select(const std::string& sql, const std::vector<std::string>& parameters);
    // `text` as an SQL string literal or a quoted identifier, by libpq's quoting.
    Engine::Result<std::string> QuoteLiteral(const std::string& text) const;
    Engine::Result<std::string> QuoteIdentifier(const std::string& text) const;
    // The value of a row of a result whose columns 1 and 2 are kind and value, in binary.
    static Engine::Result<nlohmann::json> DecodeLeaf(const void* source, int row);
    // Serialises changes of the schema by servers that start together; inside a transaction.
    static constexpr const char* SCHEMA_LOCK = "SELECT pg_advisory_xact_lock(7306596151417418017)";

private:
    PostgresTreeConnection(std::string uri, Durability durability)
        : uri(std::move(uri)), durability(durability) { }
    Engine::Result<void> Connect();
    Engine::Result<void> Prepare();
    // The failure of a statement: Unavailable when the connection or the database is gone.
    Engine::Error Failure(std::string_view operation, const pg_result* result) const;
    // One primitive to store: its path, kind code and value's bytes.
    struct Leaf {
        std::string path;
        std::string kind;
        std::string bytes;
    };
    static Engine::Result<void> CollectLeaves(const std::string& encodedPath, const nlohmann::json& value, std::vector<Leaf>& leaves);
    // Inserts the leaves, or updates the rows of their paths.
    Engine::Result<void> WriteLeaves(const std::vector<Leaf>& leaves);

    std::string uri;
    Durability durability;
    pg_conn* connection = nullptr;
    bool prepared = false;
};

}
