#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/Durability.h"
#include "server/TreeConnection.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Server {

// One SQLite connection to the tree with its prepared statements, in a table of rows keyed by
// path (see TreeConnection). No stored path is the ancestor of another. Used by one thread at a
// time, always inside a transaction opened by TreeStore.
class SqliteTreeConnection final : public TreeConnection {
public:
    ~SqliteTreeConnection() override;

    Engine::Result<void> Scan(const DatabasePath& path, const RowVisitor& visitor) override;
    Engine::Result<void> Replace(const DatabasePath& path, const nlohmann::json& stored) override;
    Engine::Result<void> Remove(const DatabasePath& path) override;
    // Through the ChildIndex of the location and the query's child, when the file has one.
    Engine::Result<std::optional<std::vector<QueryChild>>> IndexCandidates(const DatabasePath& location, const Query& query) override;

private:
    friend class TreeStore;
    friend class ChildIndex;
    struct Statements;
    class Statement;

    SqliteTreeConnection(sqlite3* database, std::unique_ptr<Statements> statements);
    static Engine::Result<std::unique_ptr<SqliteTreeConnection>> Open(const std::string& file, Durability durability);
    Engine::Result<void> Execute(const char* sql);
    Engine::Result<void> Begin(bool forWriting);
    Engine::Result<void> Commit();
    void Rollback();
    bool InTransaction() const;
    // One write inside a shared transaction: undone alone when it fails.
    Engine::Result<void> Savepoint();
    Engine::Result<void> ReleaseSavepoint();
    Engine::Result<void> RollbackToSavepoint();
    Engine::Result<void> Step(Statement& statement, std::string_view operation);
    Engine::Result<void> InsertLeaves(const std::string& encodedPath, const nlohmann::json& value);
    Engine::Result<void> DeleteExact(const std::string& encodedPath);
    Engine::Error Failure(std::string_view operation) const;
    // The stored primitive in the kind and value columns starting at `kindColumn`.
    static Engine::Result<nlohmann::json> Leaf(sqlite3_stmt* statement, int kindColumn);
    // Leaf() as a Row::Decoder.
    static Engine::Result<nlohmann::json> DecodeLeaf(const void* source, int kindColumn);
    // The kind column's code of booleans, which order before every other primitive.
    static constexpr int BOOLEAN_KIND = 1;

    sqlite3* database;
    std::unique_ptr<Statements> statements;
};

}
