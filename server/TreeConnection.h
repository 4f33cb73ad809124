#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/Durability.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace Server {

// One SQLite connection to the tree with its prepared statements. The tree is stored one row
// per primitive value, keyed by the value's full path ("players/abcd/name"), so a location's
// rows form one contiguous key range and reading or replacing one player touches only its own
// rows. No stored path is the ancestor of another. Used by one thread at a time, always inside
// a transaction opened by TreeStore.
class TreeConnection {
public:
    ~TreeConnection();
    TreeConnection(const TreeConnection&) = delete;
    TreeConnection& operator=(const TreeConnection&) = delete;

    // One stored primitive met by Scan. Its value is decoded only when asked for, so a scan that
    // looks at a few leaves of a large table stays cheap. Valid during the visit only.
    class Row {
    public:
        // The path relative to the scanned location: "" for the location itself, "abcd/name" below it.
        std::string_view relativePath;
        Engine::Result<nlohmann::json> Value() const;

    private:
        friend class TreeConnection;
        Row(std::string_view relativePath, sqlite3_stmt* statement, int kindColumn)
            : relativePath(relativePath), statement(statement), kindColumn(kindColumn) { }
        sqlite3_stmt* statement;
        int kindColumn;
    };
    // Visits every primitive at or below a location, in path order. The rows of one child form
    // one unbroken run.
    using RowVisitor = std::function<Engine::Result<void>(const Row& row)>;
    Engine::Result<void> Scan(const DatabasePath& path, const RowVisitor& visitor);

    // The stored value at a location (objects and primitives only), null when nothing is there.
    Engine::Result<nlohmann::json> Read(const DatabasePath& path);
    // Makes the location hold `stored`, a value in TreeValue::Normalize form; null removes it.
    // A primitive held by an ancestor gives way to the object that now holds the location.
    Engine::Result<void> Replace(const DatabasePath& path, const nlohmann::json& stored);
    Engine::Result<void> Remove(const DatabasePath& path);

private:
    friend class TreeStore;
    friend class ChildIndex;
    struct Statements;
    class Statement;

    TreeConnection(sqlite3* database, std::unique_ptr<Statements> statements);
    static Engine::Result<std::unique_ptr<TreeConnection>> Open(const std::string& file, Durability durability);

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
    // The kind column's code of booleans, which order before every other primitive.
    static constexpr int BOOLEAN_KIND = 1;

    sqlite3* database;
    std::unique_ptr<Statements> statements;
};

}
