/*
 * Stores the tree as one row for each primitive value in the table kelvara_nodes: its path, a
 * number for its type, and its bytes. Open connects, creates the table and prepares the
 * statements, and Ready connects and prepares again after a loss. Replace flattens a JSON value
 * into leaves, deletes the rows in their way and upserts the new ones; Scan and ScanChildren read
 * ranges of paths and pass each row to a visitor, with DecodeLeaf to turn it back into JSON.
 * Replace deletes and writes in separate statements, so a caller that needs both or neither must
 * open a transaction around it.
 */
#include "server/PostgresTreeConnection.h"

#include "server/PostgresChildIndex.h"
#include "server/TableStore.h"

#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace Server {

using nlohmann::json;

namespace {

// Text parameters as libpq takes them: their bytes and lengths, alive while the strings are.
struct Bound {
    explicit Bound(const std::vector<std::string>& parameters)
    {
        for (const auto& parameter : parameters) {
            values.push_back(parameter.c_str());
            lengths.push_back(int(parameter.size()));
        }
    }
    std::vector<const char*> values;
    std::vector<int> lengths;
};

// These numbers are stored in the kind column, so changing one would make rows already written
// decode as another type.
enum class LeafKind { Boolean = 1,
    Integer = 2,
    Float = 3,
    String = 4 };

// Rows inserted by one statement: 3 parameters each, well below the protocol's 65,535.
constexpr size_t INSERT_ROWS = 1000;
// Seconds a connection attempt may take before the database counts as unreachable.
constexpr const char* CONNECT_TIMEOUT = "5";

// The table and its statements. Paths order by their bytes, as the range scans need.
constexpr const char* CREATE_TABLE = "CREATE TABLE IF NOT EXISTS kelvara_nodes(path text COLLATE \"C\" PRIMARY KEY, kind smallint NOT NULL, value bytea NOT NULL)";

struct Prepared {
    const char* name;
    const char* sql;
    int parameters;
};
// Upper bounds are exclusive, which the callers rely on when they pass a path with '0' appended.
// delete_below takes its range in $1 and $2, single paths in $3 and the paths to spare in $4.
constexpr Prepared STATEMENTS[] = {
    { "scan_range", "SELECT path, kind, value FROM kelvara_nodes WHERE path >= $1 AND path < $2 ORDER BY path", 2 },
    // The rows of several locations, each range in its order: a ChildRowVisitor's visit.
    { "scan_ranges",
        "SELECT n.path, n.kind, n.value, r.i::int4 FROM unnest($1::text[], $2::text[]) WITH ORDINALITY AS r(low, high, i) CROSS JOIN LATERAL "
        "(SELECT path, kind, value FROM kelvara_nodes WHERE path >= r.low AND path < r.high) n ORDER BY r.i, n.path",
        2 },
    { "scan_all", "SELECT path, kind, value FROM kelvara_nodes ORDER BY path", 0 },
    // What a replaced location held, except the paths that its new value writes again: those
    // are updated in place below, so that writes of one record in one transaction leave no
    // trail of dead index entries for the next one to step over.
    { "delete_below", "DELETE FROM kelvara_nodes WHERE ((path >= $1 AND path < $2) OR path = ANY($3::text[])) AND NOT (path = ANY($4::text[]))", 4 },
    { "delete_all", "DELETE FROM kelvara_nodes WHERE NOT (path = ANY($1::text[]))", 1 },
};

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

Result Wrap(PGresult* result) { return Result(result, &PQclear); }

bool Succeeded(const PGresult* result)
{
    auto status = PQresultStatus(result);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// An element of a text[] literal: quoted, with quotes and backslashes escaped.
void AppendArrayElement(std::string& literal, std::string_view element)
{
    // A literal of one character is just the opening brace, so no comma is due yet. The elements a
    // and b"c give {"a","b\"c"}. As each element is quoted, an empty path, a comma or the word
    // NULL stays plain text.
    literal += literal.size() > 1 ? ",\"" : "\"";
    for (char c : element) {
        if (c == '"' || c == '\\')
            literal += '\\';
        literal += c;
    }
    literal += '"';
}

std::string Number(const json& value)
{
    // Unsigned comes first because is_number_integer is true for unsigned numbers too; read as
    // int64_t, 18446744073709551615 would be written as -1.
    if (value.is_number_unsigned())
        return std::to_string(value.get<uint64_t>());
    if (value.is_number_integer())
        return std::to_string(value.get<int64_t>());
    // Seventeen significant digits read back as the same double.
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value.get<double>());
    return text;
}

}

PostgresTreeConnection::~PostgresTreeConnection()
{
    if (connection)
        PQfinish(connection);
}

Engine::Result<std::unique_ptr<PostgresTreeConnection>> PostgresTreeConnection::Open(const std::string& uri, Durability durability)
{
    std::unique_ptr<PostgresTreeConnection> opened(new PostgresTreeConnection(uri, durability));
    KELVARA_TRY_VOID(opened->Connect());
    KELVARA_TRY_VOID(opened->Execute("BEGIN"));
    // The lock has to come before CREATE TABLE in the same transaction: two sessions that run
    // CREATE TABLE IF NOT EXISTS at once can still collide in PostgreSQL's catalog.
    auto created = opened->Execute(SCHEMA_LOCK);
    if (created)
        created = opened->Execute(CREATE_TABLE);
    if (created)
        created = opened->Execute("COMMIT");
    if (!created) {
        opened->Rollback();
        return created.GetError();
    }
    // Comes after the commit because PostgreSQL looks up the table while it prepares a statement
    // that names it.
    KELVARA_TRY_VOID(opened->Prepare());
    return opened;
}

Engine::Result<void> PostgresTreeConnection::Connect()
{
    // Frees the connection of an earlier attempt. Its prepared statements lived in that session,
    // so the flag is reset along with it.
    if (connection)
        PQfinish(connection);
    prepared = false;
    // The URI comes last, so that what it says wins over these defaults.
    const char* keywords[] = { "connect_timeout", "fallback_application_name", "dbname", nullptr };
    const char* values[] = { CONNECT_TIMEOUT, "kelvara-players-server", uri.c_str(), nullptr };
    connection = PQconnectdbParams(keywords, values, 1);
    if (!connection)
        return TableStore::Unavailable("cannot connect to PostgreSQL: out of memory");
    // A failed attempt leaves an object with a bad status: Broken sees it, Ready tries again, and
    // the next Connect or the destructor frees it.
    if (PQstatus(connection) != CONNECTION_OK) {
        std::string message = PQerrorMessage(connection);
        while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
            message.pop_back();
        return TableStore::Unavailable("cannot connect to PostgreSQL: " + message);
    }
    // Without this libpq prints notices to stderr, among them the one CREATE TABLE IF NOT EXISTS
    // gives for a table that is already there.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // This belongs to the session, so each reconnect sets it again. When it is off, COMMIT answers
    // before the log is flushed, and a crash of the database can lose the latest commits but
    // leaves the rest consistent.
    KELVARA_TRY_VOID(Execute(durability == Durability::Full ? "SET synchronous_commit = on" : "SET synchronous_commit = off"));
    // Each statement reads a few rows, but the planner's estimate for reading many locations at
    // once (ScanChildren) is high enough to compile it first, which took longer than the read.
    return Execute("SET jit = off");
}

Engine::Result<void> PostgresTreeConnection::Prepare()
{
    // The flag is set only after the whole list succeeds. After a failure Ready goes through
    // Connect, and in the new session none of the names is taken.
    for (const auto& statement : STATEMENTS) {
        auto result = Wrap(PQprepare(connection, statement.name, statement.sql, statement.parameters, nullptr));
        if (!Succeeded(result.get()))
            return Failure("cannot prepare a statement", result.get());
    }
    prepared = true;
    return {};
}

Engine::Result<void> PostgresTreeConnection::Ready()
{
    // PQstatus does not ask the server; it tells what libpq learned in the last exchange. A
    // connection that died while idle passes here, and the next statement reports it through
    // Failure as Unavailable.
    if (connection && PQstatus(connection) == CONNECTION_OK && prepared)
        return {};
    KELVARA_TRY_VOID(Connect());
    return Prepare();
}

bool PostgresTreeConnection::Broken() const
{
    return !connection || PQstatus(connection) != CONNECTION_OK;
}

bool PostgresTreeConnection::InFailedTransaction() const
{
    return connection && PQtransactionStatus(connection) == PQTRANS_INERROR;
}

int PostgresTreeConnection::Socket() const
{
    return Broken() ? -1 : PQsocket(connection);
}

// Prefers the result's own message and falls back to the connection's, where libpq puts errors
// that came without a result. SQLSTATE 57P01 (shutdown) or 53300 (too many connections) gives
// Unavailable, while 23505 (duplicate key) on a live connection gives an ordinary error.
Engine::Error PostgresTreeConnection::Failure(std::string_view operation, const pg_result* result) const
{
    std::string message = result ? PQresultErrorMessage(result) : "";
    if (message.empty() && connection)
        message = PQerrorMessage(connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string code = state ? state : "";
    // Class 08 is a lost connection, 57P0x a database that shuts down or starts, 53 one out of
    // resources: all pass, so the request may be tried again. An error without a code is
    // libpq's own: the server went away while it waited for the answer.
    bool unavailable = Broken() || code.empty() || code.starts_with("08") || code.starts_with("57P") || code.starts_with("53");
    std::string text = std::string(operation) + ": " + (message.empty() ? "no answer from PostgreSQL" : message);
    return unavailable ? TableStore::Unavailable(text) : Engine::MakeError(text);
}

Engine::Result<void> PostgresTreeConnection::Execute(const std::string& sql)
{
    if (Broken())
        return TableStore::Unavailable("the connection to PostgreSQL is lost");
    auto result = Wrap(PQexec(connection, sql.c_str()));
    // Names the operation by the first word of the SQL, so a lock statement of hundreds of calls
    // shows as SELECT; one without a space, such as BEGIN, is taken whole.
    if (!Succeeded(result.get()))
        return Failure(sql.substr(0, sql.find(' ')), result.get());
    return {};
}

Engine::Result<void> PostgresTreeConnection::Execute(const std::string& sql, const std::vector<std::string>& parameters)
{
    if (Broken())
        return TableStore::Unavailable("the connection to PostgreSQL is lost");
    Bound bound(parameters);
    auto result = Wrap(PQexecParams(connection, sql.c_str(), int(bound.values.size()), nullptr, bound.values.data(), bound.lengths.data(), nullptr, 0));
    if (!Succeeded(result.get()))
        return Failure("cannot run a statement", result.get());
    return {};
}

// Asks for binary columns (the final 1), so integers arrive in network byte order and the caller
// has to convert them. The shared pointer clears the result with its last holder, so rows can be
// read after this call returns.
Engine::Result<std::shared_ptr<const pg_result>> PostgresTreeConnection::Select(const std::string& sql, const std::vector<std::string>& parameters)
{
    if (Broken())
        return TableStore::Unavailable("the connection to PostgreSQL is lost");
    Bound bound(parameters);
    std::shared_ptr<const pg_result> result(PQexecParams(connection, sql.c_str(), int(bound.values.size()), nullptr, bound.values.data(), bound.lengths.data(), nullptr, 1),
        [](const pg_result* done) { PQclear(const_cast<pg_result*>(done)); });
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return Failure("cannot run a query", result.get());
    return result;
}

namespace {

using Escape = char* (*)(pg_conn*, const char*, size_t);

// Escaping depends on the connection's encoding, hence the need for one. The escape function adds
// the outer quotes itself: it's becomes 'it''s' as a literal, and a"b becomes "a""b" as an
// identifier. The text is libpq's own, so it is copied and then freed with PQfreemem.
Engine::Result<std::string> Quote(pg_conn* connection, const std::string& text, Escape escape)
{
    char* escaped = connection ? escape(connection, text.data(), text.size()) : nullptr;
    if (!escaped)
        return TableStore::Unavailable("cannot quote a name for PostgreSQL");
    std::string quoted = escaped;
    PQfreemem(escaped);
    return quoted;
}

}

Engine::Result<std::string> PostgresTreeConnection::QuoteLiteral(const std::string& text) const
{
    return Quote(connection, text, PQescapeLiteral);
}

Engine::Result<std::string> PostgresTreeConnection::QuoteIdentifier(const std::string& text) const
{
    return Quote(connection, text, PQescapeIdentifier);
}

void PostgresTreeConnection::Rollback()
{
    // Lets callers roll back without knowing whether a transaction is open, as the store does
    // after COMMIT. On a lost connection the server drops the transaction itself when the session
    // ends.
    if (Broken() || PQtransactionStatus(connection) == PQTRANS_IDLE)
        return;
    Wrap(PQexec(connection, "ROLLBACK"));
}

// Does not wait: it takes what has arrived on the socket and what libpq set aside while earlier
// statements ran on this connection. ListenLoop relies on the latter when it sends a query first.
Engine::Result<std::vector<std::string>> PostgresTreeConnection::TakeNotifications()
{
    if (Broken() || !PQconsumeInput(connection))
        return TableStore::Unavailable("the connection to PostgreSQL is lost");
    std::vector<std::string> payloads;
    while (PGnotify* notification = PQnotifies(connection)) {
        payloads.emplace_back(notification->extra);
        PQfreemem(notification);
    }
    return payloads;
}

// The source must be a binary PGresult with the kind in column 1 and the value in column 2, as the
// scan statements select them. The JSON returned is a copy and does not depend on that result.
Engine::Result<json> PostgresTreeConnection::DecodeLeaf(const void* source, int row)
{
    auto result = static_cast<const PGresult*>(source);
    if (PQgetlength(result, row, 1) != 2)
        return Engine::MakeError("unreadable stored value");
    // A smallint arrives as two bytes in network order: 00 03 becomes 3, a float. memcpy avoids
    // reading a number from an unaligned address.
    uint16_t kind;
    std::memcpy(&kind, PQgetvalue(result, row, 1), 2);
    std::string_view bytes(PQgetvalue(result, row, 2), size_t(PQgetlength(result, row, 2)));
    switch (LeafKind(ntohs(kind))) {
    case LeafKind::Boolean:
        return json(bytes == "1");
    case LeafKind::Integer: {
        // from_chars reports a number beyond the signed range as an error, so 9223372036854775808
        // is left to the unsigned attempt below. Numbers that fit both come back signed.
        int64_t integer = 0;
        if (std::from_chars(bytes.data(), bytes.data() + bytes.size(), integer).ec == std::errc())
            return json(integer);
        uint64_t large = 0;
        if (std::from_chars(bytes.data(), bytes.data() + bytes.size(), large).ec == std::errc())
            return json(large);
        break;
    }
    case LeafKind::Float: {
        // The kind alone keeps doubles apart from integers: 3.0 is stored as the text 3 and still
        // comes back as a double.
        double number = 0;
        if (std::from_chars(bytes.data(), bytes.data() + bytes.size(), number).ec == std::errc())
            return json(number);
        break;
    }
    case LeafKind::String:
        return json(std::string(bytes));
    }
    return Engine::MakeError("unreadable stored value");
}

// '0' is the byte right after '/', so the range from abc to abc0 covers abc and all paths that
// start with abc/, provided the column compares by bytes. The whole result is in memory before the
// first visit, and an error from the visitor ends the scan and is returned.
Engine::Result<void> PostgresTreeConnection::Scan(const DatabasePath& path, const RowVisitor& visitor)
{
    if (Broken())
        return TableStore::Unavailable("the connection to PostgreSQL is lost");
    std::string encoded = path.Encoded();
    // The range from the location itself to the end of its descendants ("abc" to "abc0") holds
    // its rows, and rows of siblings whose keys begin with its key ("abc-d"), left out below.
    std::string end = encoded + '0';
    const char* values[] = { encoded.c_str(), end.c_str() };
    int lengths[] = { int(encoded.size()), int(end.size()) };
    auto result = Wrap(path.IsRoot() ? PQexecPrepared(connection, "scan_all", 0, nullptr, nullptr, nullptr, 1)
                                     : PQexecPrepared(connection, "scan_range", 2, values, lengths, nullptr, 1));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return Failure("cannot read " + path.ToString(), result.get());
    int rows = PQntuples(result.get());
    for (int row = 0; row < rows; ++row) {
        std::string_view rowPath(PQgetvalue(result.get(), row, 0), size_t(PQgetlength(result.get(), row, 0)));
        std::string_view relative;
        if (!path.IsRoot()) {
            // For abc, the row abc gives an empty relative path, abc/x/y gives x/y, and abc-d is
            // skipped. Comparing lengths is enough in the first case, as each path in the range
            // begins with abc.
            if (rowPath.size() == encoded.size())
                relative = {};
            else if (rowPath.size() > encoded.size() + 1 && rowPath[encoded.size()] == '/')
                relative = rowPath.substr(encoded.size() + 1);
            else
                continue;
        } else {
            relative = rowPath;
        }
        // The path and the result behind the row last only until this method returns, so a visitor
        // has to copy what it wants to keep.
        KELVARA_TRY_VOID(visitor(Row(relative, result.get(), row, DecodeLeaf)));
    }
    return {};
}

Engine::Result<std::optional<std::vector<QueryChild>>> PostgresTreeConnection::IndexCandidates(const DatabasePath& location, const Query& query)
{
    return PostgresChildIndex::Candidates(*this, location, query);
}

// Reads many children in one round trip. Rows come in the order of the keys and then of their
// paths, and the visitor gets the index into keys; a key without rows gets no visit.
Engine::Result<void> PostgresTreeConnection::ScanChildren(const DatabasePath& location, const std::vector<std::string>& keys, const ChildRowVisitor& visitor)
{
    if (Broken())
        return TableStore::Unavailable("the connection to PostgreSQL is lost");
    if (keys.empty())
        return {};
    std::vector<std::string> encoded;
    std::string lows = "{";
    std::string highs = "{";
    for (const auto& key : keys) {
        encoded.push_back(location.Child(key).Encoded());
        AppendArrayElement(lows, encoded.back());
        AppendArrayElement(highs, encoded.back() + '0');
    }
    lows += "}";
    highs += "}";
    const char* values[] = { lows.c_str(), highs.c_str() };
    int lengths[] = { int(lows.size()), int(highs.size()) };
    auto result = Wrap(PQexecPrepared(connection, "scan_ranges", 2, values, lengths, nullptr, 1));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return Failure("cannot read " + location.ToString(), result.get());
    int rows = PQntuples(result.get());
    for (int row = 0; row < rows; ++row) {
        // The ordinality counts from 1 and arrives as four bytes in network order: 00 00 00 02
        // means keys[1]. An ordinal of 0 would wrap to a huge index, which the range check
        // refuses.
        uint32_t ordinal = 0;
        if (PQgetlength(result.get(), row, 3) != 4)
            return Engine::MakeError("unreadable row of " + location.ToString());
        std::memcpy(&ordinal, PQgetvalue(result.get(), row, 3), 4);
        size_t child = size_t(ntohl(ordinal)) - 1;
        if (child >= keys.size())
            return Engine::MakeError("unreadable row of " + location.ToString());
        const std::string& at = encoded[child];
        std::string_view rowPath(PQgetvalue(result.get(), row, 0), size_t(PQgetlength(result.get(), row, 0)));
        // As in Scan: the range holds the rows of siblings whose keys begin with this key.
        std::string_view relative;
        if (rowPath.size() == at.size())
            relative = {};
        else if (rowPath.size() > at.size() + 1 && rowPath[at.size()] == '/')
            relative = rowPath.substr(at.size() + 1);
        else
            continue;
        KELVARA_TRY_VOID(visitor(child, Row(relative, result.get(), row, DecodeLeaf)));
    }
    return {};
}

Engine::Result<void> PostgresTreeConnection::Remove(const DatabasePath& path)
{
    // Null yields no leaves and leaves the ancestors alone, so just the location and what lies
    // below it are deleted.
    return Replace(path, json());
}

Engine::Result<void> PostgresTreeConnection::Replace(const DatabasePath& path, const json& stored)
{
    if (Broken())
        return TableStore::Unavailable("the connection to PostgreSQL is lost");
    std::vector<Leaf> leaves;
    // Flattened before the first statement, so an array is refused while the table is still
    // untouched.
    KELVARA_TRY_VOID(CollectLeaves(path.Encoded(), stored, leaves));
    // If a/b holds x and y and is replaced by {"x":1}, a/b/x is spared here for the upsert and
    // a/b/y is deleted.
    std::string kept = "{";
    for (const auto& leaf : leaves)
        AppendArrayElement(kept, leaf.path);
    kept += "}";
    Result result = Wrap(nullptr);
    if (path.IsRoot()) {
        const char* values[] = { kept.c_str() };
        int lengths[] = { int(kept.size()) };
        result = Wrap(PQexecPrepared(connection, "delete_all", 1, values, lengths, nullptr, 0));
    } else {
        // The location, what lies below it, and a primitive held by an ancestor, in one statement.
        std::string encoded = path.Encoded();
        std::string end = encoded + '0';
        std::string ancestors = "{";
        AppendArrayElement(ancestors, encoded);
        std::string ancestor;
        // A path holds either a value or children, so writing a/b/c also deletes values stored at
        // the root, a and a/b. For null the loop is skipped: deleting a/b/c must not remove a
        // value stored at a.
        for (size_t i = 0; i < path.Depth() && !stored.is_null(); ++i) {
            AppendArrayElement(ancestors, ancestor);
            if (i > 0)
                ancestor += '/';
            ancestor += path.Keys()[i];
        }
        ancestors += "}";
        // Unlike Scan, a delete cannot filter its rows afterwards. Starting at abc/ keeps siblings
        // such as abc-d out of the range, and the location's own row is matched through the
        // ancestors list instead.
        std::string start = encoded + '/';
        const char* values[] = { start.c_str(), end.c_str(), ancestors.c_str(), kept.c_str() };
        int lengths[] = { int(start.size()), int(end.size()), int(ancestors.size()), int(kept.size()) };
        result = Wrap(PQexecPrepared(connection, "delete_below", 4, values, lengths, nullptr, 0));
    }
    if (!Succeeded(result.get()))
        return Failure("cannot delete", result.get());
    return WriteLeaves(leaves);
}

// Only primitives become leaves. Under p, {"a":{"b":1,"c":null}} gives the single leaf p/a/b; null
// and empty objects add nothing.
Engine::Result<void> PostgresTreeConnection::CollectLeaves(const std::string& encodedPath, const json& value, std::vector<Leaf>& leaves)
{
    auto collect = [&](auto& self, const std::string& at, const json& node) -> Engine::Result<void> {
        if (node.is_object()) {
            for (const auto& [key, member] : node.items())
                KELVARA_TRY_VOID(self(self, at.empty() ? key : at + '/' + key, member));
            return {};
        }
        if (node.is_null())
            return {};
        if (node.is_boolean())
            leaves.push_back({ at, std::to_string(int(LeafKind::Boolean)), node.get<bool>() ? "1" : "0" });
        else if (node.is_number_integer())
            leaves.push_back({ at, std::to_string(int(LeafKind::Integer)), Number(node) });
        else if (node.is_number())
            leaves.push_back({ at, std::to_string(int(LeafKind::Float)), Number(node) });
        else if (node.is_string())
            leaves.push_back({ at, std::to_string(int(LeafKind::String)), node.get<std::string>() });
        else
            return Engine::MakeError("cannot store an array; values are normalized first");
        return {};
    };
    return collect(collect, encodedPath, value);
}

// 2,500 leaves go out as statements of 1,000, 1,000 and 500 rows, and an empty list sends nothing.
// The paths within one statement must differ, since ON CONFLICT DO UPDATE refuses to change a row
// twice.
Engine::Result<void> PostgresTreeConnection::WriteLeaves(const std::vector<Leaf>& leaves)
{
    for (size_t first = 0; first < leaves.size(); first += INSERT_ROWS) {
        size_t count = std::min(INSERT_ROWS, leaves.size() - first);
        std::string sql = "INSERT INTO kelvara_nodes(path, kind, value) VALUES ";
        std::vector<const char*> values;
        std::vector<int> lengths;
        std::vector<int> formats;
        for (size_t i = 0; i < count; ++i) {
            const Leaf& leaf = leaves[first + i];
            // Each row takes the three parameters after those of the row before: i = 1 gives $4,
            // $5 and $6. The values, lengths and formats below must be added in that same order.
            size_t n = i * 3;
            sql += (i ? ",($" : "($") + std::to_string(n + 1) + ",$" + std::to_string(n + 2) + "::smallint,$" + std::to_string(n + 3) + "::bytea)";
            // The value's bytes go as they are (binary), so any string, NUL included, is kept.
            for (const std::string* text : { &leaf.path, &leaf.kind, &leaf.bytes }) {
                values.push_back(text->c_str());
                lengths.push_back(int(text->size()));
            }
            formats.insert(formats.end(), { 0, 0, 1 });
        }
        // A row that holds the value already is left as it is.
        sql += " ON CONFLICT (path) DO UPDATE SET kind = EXCLUDED.kind, value = EXCLUDED.value"
               " WHERE kelvara_nodes.kind <> EXCLUDED.kind OR kelvara_nodes.value <> EXCLUDED.value";
        auto result = Wrap(PQexecParams(connection, sql.c_str(), int(values.size()), nullptr, values.data(), lengths.data(), formats.data(), 0));
        if (!Succeeded(result.get()))
            return Failure("cannot write", result.get());
    }
    return {};
}

}
