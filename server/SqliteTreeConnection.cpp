/*
 * Stores a JSON tree in a SQLite file, one row per primitive under its slash-joined path, and
 * reads a subtree back as a range of paths. Open sets up the file and prepares the statements that
 * the other methods reuse, taking each with Use and letting it go with Done. Writes keep one rule
 * that Scan depends on: a path that holds a primitive has no rows below it. Replace and Remove run
 * several statements each, so the caller puts a transaction or savepoint around them to make them
 * take effect as a whole.
 */
#include "server/SqliteTreeConnection.h"

#include "server/ChildIndex.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <vector>

namespace Server {

using nlohmann::json;

namespace {

constexpr int LAYOUT_VERSION = 1;

// These numbers are stored in the kind column. Changing one would make rows in existing files read
// as another type.
enum class LeafKind { Boolean = 1,
    Integer = 2,
    Float = 3,
    String = 4 };

// Every key in the range [prefix + "/", prefix + "0") starts with prefix + "/", because "0"
// follows "/" in byte order.
std::string RangeStart(const std::string& encoded) { return encoded + '/'; }
// For "players" the range runs from "players/" up to, but not including, "players0". It holds
// "players/abcd" but neither "players-old", which sorts before it, nor "players2", which sorts
// after it.
std::string RangeEnd(const std::string& encoded) { return encoded + '0'; }

// SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as the result of RangeStart may
// be passed. Parameter indexes count from 1.
void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// Expects the value in the column right after the kind, an order that each SELECT on nodes has to
// keep. Returns false for a kind code it does not know and leaves `leaf` untouched.
bool ReadLeaf(sqlite3_stmt* statement, int kindColumn, json& leaf)
{
    int valueColumn = kindColumn + 1;
    switch (LeafKind(sqlite3_column_int(statement, kindColumn))) {
    case LeafKind::Boolean:
        leaf = sqlite3_column_int(statement, valueColumn) != 0;
        return true;
    case LeafKind::Integer:
        leaf = int64_t(sqlite3_column_int64(statement, valueColumn));
        return true;
    case LeafKind::Float:
        leaf = sqlite3_column_double(statement, valueColumn);
        return true;
    case LeafKind::String: {
        // The text is fetched before its length, because sqlite3_column_text may convert the value
        // and so change its byte count. The explicit length keeps zero bytes inside a string.
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, valueColumn));
        leaf = std::string(text ? text : "", size_t(sqlite3_column_bytes(statement, valueColumn)));
        return true;
    }
    }
    return false;
}

}

// A prepared statement, reset and cleared after each use so it never holds a read snapshot open.
class SqliteTreeConnection::Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // The persistent flag tells SQLite that the statement will be kept for long and reused many
    // times.
    bool Prepare(sqlite3* database, const char* sql)
    {
        return sqlite3_prepare_v3(database, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) == SQLITE_OK;
    }
    // Hands out the statement ready for binding. Clearing the old parameters means that one left
    // unbound reads as NULL, not as the value from the previous use.
    sqlite3_stmt* Use()
    {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        return statement;
    }
    // Must follow each use, also on failure: a SELECT left in the middle of its rows would keep
    // its read open. Bound values stay until the next Use.
    void Done() { sqlite3_reset(statement); }

private:
    sqlite3_stmt* statement = nullptr;
};

struct SqliteTreeConnection::Statements {
    Statement begin;
    Statement beginImmediate;
    Statement commit;
    Statement rollback;
    Statement savepoint;
    Statement releaseSavepoint;
    Statement rollbackToSavepoint;
    Statement selectExact;
    Statement selectRange;
    Statement selectAll;
    Statement deleteExact;
    Statement deleteRange;
    Statement deleteAll;
    Statement insert;
};

// Takes ownership of `database`, which the destructor closes.
SqliteTreeConnection::SqliteTreeConnection(sqlite3* database, std::unique_ptr<Statements> statements)
    : database(database)
    , statements(std::move(statements))
{
}

// The statements are finalized first, since sqlite3_close_v2 keeps a connection alive for as long
// as it has unfinalized statements.
SqliteTreeConnection::~SqliteTreeConnection()
{
    statements.reset();
    sqlite3_close_v2(database);
}

Engine::Result<std::unique_ptr<SqliteTreeConnection>> SqliteTreeConnection::Open(const std::string& file, Durability durability)
{
    sqlite3* database = nullptr;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use
    // one connection at the same time.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // The "unix-excl" VFS keeps other processes out of the file while it is open here; several
    // connections within this process can still share it.
    if (sqlite3_open_v2(file.c_str(), &database, flags, "unix-excl") != SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the message and has to be
        // closed. It is null only when SQLite could not allocate it.
        std::string message = database ? sqlite3_errmsg(database) : "out of memory";
        sqlite3_close_v2(database);
        return Engine::MakeError("cannot open " + file + ": " + message);
    }
    // A statement that meets another connection's lock retries for up to 5000 milliseconds before
    // it fails as busy.
    sqlite3_busy_timeout(database, 5000);
    sqlite3_extended_result_codes(database, 1);
    // From here on the connection owns the handle, so the early returns below close it.
    std::unique_ptr<SqliteTreeConnection> connection(new SqliteTreeConnection(database, std::make_unique<Statements>()));

    // The journal mode is a property of the file; every connection asks for it so that the
    // first one to open a new file sets it, and each checks that it took.
    sqlite3_stmt* mode = nullptr;
    // Prepared by hand rather than run through Execute because its answer matters: SQLite reports
    // the mode now in force and may keep another one without an error. An in-memory database, for
    // example, answers "memory" and is refused below.
    if (sqlite3_prepare_v2(database, "PRAGMA journal_mode=WAL", -1, &mode, nullptr) != SQLITE_OK)
        return connection->Failure("cannot set the journal mode of " + file);
    std::string journalMode;
    if (sqlite3_step(mode) == SQLITE_ROW)
        journalMode = reinterpret_cast<const char*>(sqlite3_column_text(mode, 0));
    sqlite3_finalize(mode);
    if (journalMode != "wal")
        return Engine::MakeError("cannot use write-ahead logging for " + file + " (journal mode " + journalMode + ")");

    // In write-ahead mode FULL syncs the log at each commit. NORMAL leaves that to checkpoints, so
    // a power loss can undo the latest commits but does not corrupt the file.
    KELVARA_TRY_VOID(connection->Execute(durability == Durability::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL"));
    // Cuts the log file back to 64 MiB once it has been checkpointed and starts over; it may grow
    // beyond that in between.
    KELVARA_TRY_VOID(connection->Execute("PRAGMA journal_size_limit=67108864"));
    // Reading the file through a shared mapping halves the time of scans over large tables.
    KELVARA_TRY_VOID(connection->Execute("PRAGMA mmap_size=268435456"));
    // WITHOUT ROWID stores the rows in the primary key's own tree, so a subtree lies together in
    // path order. The value column has no declared type, so SQLite keeps each value in the type it
    // was bound with.
    KELVARA_TRY_VOID(connection->Execute(
        "CREATE TABLE IF NOT EXISTS nodes(path TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID"));
    // The layout version lets a later server recognise, and convert, files written by this one.
    sqlite3_stmt* version = nullptr;
    if (sqlite3_prepare_v2(database, "PRAGMA user_version", -1, &version, nullptr) != SQLITE_OK)
        return connection->Failure("cannot read the layout version of " + file);
    // A version that cannot be read becomes -1 and is refused below like a foreign layout.
    int layout = sqlite3_step(version) == SQLITE_ROW ? sqlite3_column_int(version, 0) : -1;
    sqlite3_finalize(version);
    // SQLite reports 0 for a file whose version was never set, which is the case for one just
    // created.
    if (layout == 0)
        KELVARA_TRY_VOID(connection->Execute("PRAGMA user_version=1"));
    else if (layout != LAYOUT_VERSION)
        return Engine::MakeError(file + " holds a tree of layout " + std::to_string(layout) + ", not " + std::to_string(LAYOUT_VERSION));

    // Prepared only now because SQLite resolves table names while preparing, so the nodes table
    // has to exist.
    auto& s = *connection->statements;
    struct {
        Statement& statement;
        const char* sql;
    } all[] = {
        { s.begin, "BEGIN" },
        { s.beginImmediate, "BEGIN IMMEDIATE" },
        { s.commit, "COMMIT" },
        { s.rollback, "ROLLBACK" },
        { s.savepoint, "SAVEPOINT write" },
        { s.releaseSavepoint, "RELEASE write" },
        { s.rollbackToSavepoint, "ROLLBACK TO write" },
        { s.selectExact, "SELECT kind, value FROM nodes WHERE path = ?1" },
        { s.selectRange, "SELECT path, kind, value FROM nodes WHERE path >= ?1 AND path < ?2 ORDER BY path" },
        { s.selectAll, "SELECT path, kind, value FROM nodes ORDER BY path" },
        { s.deleteExact, "DELETE FROM nodes WHERE path = ?1" },
        { s.deleteRange, "DELETE FROM nodes WHERE path >= ?1 AND path < ?2" },
        { s.deleteAll, "DELETE FROM nodes" },
        { s.insert, "INSERT INTO nodes(path, kind, value) VALUES (?1, ?2, ?3)" },
    };
    for (auto& entry : all) {
        if (!entry.statement.Prepare(database, entry.sql))
            return connection->Failure("cannot prepare a statement");
    }
    return connection;
}

// Takes SQLite's latest error on this connection, so call it before another statement runs and
// replaces the message.
Engine::Error SqliteTreeConnection::Failure(std::string_view operation) const
{
    return Engine::MakeError(std::string(operation) + ": " + sqlite3_errmsg(database));
}

// For statements without parameters whose rows, if any, are not needed. The error text belongs to
// SQLite and is copied before it is freed.
Engine::Result<void> SqliteTreeConnection::Execute(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "unknown error";
        sqlite3_free(message);
        return Engine::MakeError(std::string(sql) + ": " + text);
    }
    return {};
}

// Only for statements without parameters, as Use clears the bindings. One that returns a row
// counts as failed, because only SQLITE_DONE is accepted.
Engine::Result<void> SqliteTreeConnection::Step(Statement& statement, std::string_view operation)
{
    int status = sqlite3_step(statement.Use());
    statement.Done();
    if (status != SQLITE_DONE)
        return Failure(operation);
    return {};
}

// BEGIN IMMEDIATE takes the write lock at once, so waiting for another writer happens here. A
// transaction started with plain BEGIN could read first and then fail when it tries to write,
// because another connection had written meanwhile.
Engine::Result<void> SqliteTreeConnection::Begin(bool forWriting)
{
    return Step(forWriting ? statements->beginImmediate : statements->begin, "cannot begin a transaction");
}

// A commit that fails because the database is busy leaves the transaction open; InTransaction
// tells whether Rollback is still needed.
Engine::Result<void> SqliteTreeConnection::Commit()
{
    return Step(statements->commit, "cannot commit");
}

// SQLite turns autocommit off while a transaction is open, and back on when it rolls one back by
// itself after an error.
bool SqliteTreeConnection::InTransaction() const
{
    return !sqlite3_get_autocommit(database);
}

// Savepoints share one name and may nest; releasing or rolling back acts on the newest. Outside a
// transaction SQLite would start one here.
Engine::Result<void> SqliteTreeConnection::Savepoint()
{
    return Step(statements->savepoint, "cannot begin a write");
}

// Merges the changes into the surrounding transaction; they last only once that commits.
Engine::Result<void> SqliteTreeConnection::ReleaseSavepoint()
{
    return Step(statements->releaseSavepoint, "cannot finish a write");
}

// Undoes the changes since the savepoint but leaves the savepoint itself in place, until it is
// released or the transaction ends.
Engine::Result<void> SqliteTreeConnection::RollbackToSavepoint()
{
    return Step(statements->rollbackToSavepoint, "cannot undo a write");
}

// Does nothing when no transaction is open, for example after SQLite has already rolled back by
// itself. The result of ROLLBACK is ignored, as there is no way to report it.
void SqliteTreeConnection::Rollback()
{
    if (sqlite3_get_autocommit(database))
        return;
    sqlite3_step(statements->rollback.Use());
    statements->rollback.Done();
}

// The decoder handed to each Row, which knows its source only as an untyped pointer. It reads the
// row the statement stands on, so it must run before the next step or reset. The const is cast
// away because SQLite's column functions take a non-const statement.
Engine::Result<json> SqliteTreeConnection::DecodeLeaf(const void* source, int kindColumn)
{
    return Leaf(static_cast<sqlite3_stmt*>(const_cast<void*>(source)), kindColumn);
}

Engine::Result<json> SqliteTreeConnection::Leaf(sqlite3_stmt* statement, int kindColumn)
{
    // Stops the build if BOOLEAN_KIND and the stored code for booleans ever differ.
    static_assert(BOOLEAN_KIND == int(LeafKind::Boolean));
    json leaf;
    if (!ReadLeaf(statement, kindColumn, leaf))
        return Engine::MakeError("unreadable stored value");
    return leaf;
}

// Visits the rows at and below `path` in byte order, with paths relative to it; a primitive at
// `path` itself gets "". A location without rows succeeds without a visit. The first failure of
// the visitor ends the scan and is returned. The visitor must not scan through this connection
// again, since that could reset the statement being stepped here.
Engine::Result<void> SqliteTreeConnection::Scan(const DatabasePath& path, const RowVisitor& visitor)
{
    std::string encoded = path.Encoded();
    if (!path.IsRoot()) {
        sqlite3_stmt* exact = statements->selectExact.Use();
        BindText(exact, 1, encoded);
        int status = sqlite3_step(exact);
        if (status == SQLITE_ROW) {
            // A primitive has no rows below it, so the range need not be read. The statement is
            // reset only after the visit, because the Row reads from it.
            Engine::Result<void> visited = visitor(Row("", exact, 0, DecodeLeaf));
            statements->selectExact.Done();
            return visited;
        }
        statements->selectExact.Done();
        if (status != SQLITE_DONE)
            return Failure("cannot read " + path.ToString());
    }

    Statement& range = path.IsRoot() ? statements->selectAll : statements->selectRange;
    sqlite3_stmt* statement = range.Use();
    size_t prefixLength = 0;
    if (!path.IsRoot()) {
        BindText(statement, 1, RangeStart(encoded));
        BindText(statement, 2, RangeEnd(encoded));
        // One more than the path, to drop the slash too: for "players" it is 8, which turns
        // "players/abcd" into "abcd".
        prefixLength = encoded.size() + 1;
    }
    int status;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // Points into SQLite's memory, which the next step overwrites; a visitor that keeps the
        // path must copy it.
        std::string_view rowPath(text ? text : "", size_t(sqlite3_column_bytes(statement, 0)));
        // Guards the substr below, which throws when it starts past the end of the text.
        if (rowPath.size() < prefixLength) {
            range.Done();
            return Engine::MakeError("unreadable path below " + path.ToString());
        }
        Engine::Result<void> visited = visitor(Row(rowPath.substr(prefixLength), statement, 1, DecodeLeaf));
        if (!visited) {
            range.Done();
            return visited;
        }
    }
    range.Done();
    // The loop also ends on an error, so rows already visited do not mean that the scan was
    // complete.
    if (status != SQLITE_DONE)
        return Failure("cannot read " + path.ToString());
    return {};
}

Engine::Result<std::optional<std::vector<QueryChild>>> SqliteTreeConnection::IndexCandidates(const DatabasePath& location, const Query& query)
{
    return ChildIndex::Candidates(*this, location, query);
}

// Succeeds as well when there is no row at the path.
Engine::Result<void> SqliteTreeConnection::DeleteExact(const std::string& encodedPath)
{
    sqlite3_stmt* statement = statements->deleteExact.Use();
    BindText(statement, 1, encodedPath);
    int status = sqlite3_step(statement);
    statements->deleteExact.Done();
    if (status != SQLITE_DONE)
        return Failure("cannot delete");
    return {};
}

// Deletes the row at the path and the range below it, as either may hold the data: "players" loses
// "players" and "players/abcd" but not "players2". The root has no such range, so it empties the
// table.
Engine::Result<void> SqliteTreeConnection::Remove(const DatabasePath& path)
{
    if (path.IsRoot()) {
        int status = sqlite3_step(statements->deleteAll.Use());
        statements->deleteAll.Done();
        if (status != SQLITE_DONE)
            return Failure("cannot delete");
        return {};
    }
    std::string encoded = path.Encoded();
    KELVARA_TRY_VOID(DeleteExact(encoded));
    sqlite3_stmt* statement = statements->deleteRange.Use();
    BindText(statement, 1, RangeStart(encoded));
    BindText(statement, 2, RangeEnd(encoded));
    int status = sqlite3_step(statement);
    statements->deleteRange.Done();
    if (status != SQLITE_DONE)
        return Failure("cannot delete");
    return {};
}

// Removing first clears the old rows, which the plain INSERT would otherwise collide with. Storing
// null ends there, as null is the absence of a value.
Engine::Result<void> SqliteTreeConnection::Replace(const DatabasePath& path, const json& stored)
{
    KELVARA_TRY_VOID(Remove(path));
    if (stored.is_null())
        return {};
    std::string ancestor;
    // Deletes primitives stored at the ancestors, since a path cannot both hold a value and have
    // children. For "a/b/c" the paths deleted are "", "a" and "a/b"; the empty one is where a
    // primitive at the root is stored.
    for (size_t i = 0; i < path.Depth(); ++i) {
        KELVARA_TRY_VOID(DeleteExact(ancestor));
        if (i > 0)
            ancestor += '/';
        ancestor += path.Keys()[i];
    }
    return InsertLeaves(path.Encoded(), stored);
}

// Walks down to the primitives and inserts a row for each: {"name":"x","stats":{"best":7}} at
// "players/abcd" gives "players/abcd/name" and "players/abcd/stats/best". Nulls and empty objects
// leave no row. A failure part of the way leaves the earlier rows inserted, for the caller to roll
// back.
Engine::Result<void> SqliteTreeConnection::InsertLeaves(const std::string& encodedPath, const json& value)
{
    if (value.is_object()) {
        for (const auto& [key, member] : value.items())
            KELVARA_TRY_VOID(InsertLeaves(encodedPath.empty() ? key : encodedPath + '/' + key, member));
        return {};
    }
    if (value.is_null())
        return {};

    sqlite3_stmt* statement = statements->insert.Use();
    BindText(statement, 1, encodedPath);
    // Integers are tested before is_number, which is true for them too and would store them as
    // floats.
    if (value.is_boolean()) {
        sqlite3_bind_int(statement, 2, int(LeafKind::Boolean));
        sqlite3_bind_int(statement, 3, value.get<bool>() ? 1 : 0);
    } else if (value.is_number_integer()) {
        sqlite3_bind_int(statement, 2, int(LeafKind::Integer));
        sqlite3_bind_int64(statement, 3, value.get<int64_t>());
    } else if (value.is_number()) {
        sqlite3_bind_int(statement, 2, int(LeafKind::Float));
        sqlite3_bind_double(statement, 3, value.get<double>());
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        sqlite3_bind_int(statement, 2, int(LeafKind::String));
        sqlite3_bind_text(statement, 3, text.data(), int(text.size()), SQLITE_TRANSIENT);
    } else {
        statements->insert.Done();
        return Engine::MakeError("cannot store an array; values are normalized first");
    }
    // A path that already has a row fails here on the primary key instead of being overwritten.
    int status = sqlite3_step(statement);
    statements->insert.Done();
    if (status != SQLITE_DONE)
        return Failure("cannot write");
    return {};
}

}
