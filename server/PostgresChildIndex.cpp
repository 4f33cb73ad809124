#include "server/PostgresChildIndex.h"

#include "server/PostgresTreeConnection.h"
#include "server/TableStore.h"

#include <libpq-fe.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

namespace Server {

using nlohmann::json;

namespace {

using PgResult = std::shared_ptr<const pg_result>;

// The sort key of a primitive, as three columns of the index: its rank (false 1, true 2,
// numbers 3, strings 4, as QueryFilter ranks them), its number as a double and its string's
// bytes, which bytea orders as QueryFilter does. Columns that do not apply hold a constant, so
// that the key compares as a row; the byte literals read alike whatever standard_conforming_strings
// says. The stored kinds are those of PostgresTreeConnection.
constexpr const char* RANK = "(CASE kind WHEN 1 THEN (CASE WHEN value = '1'::bytea THEN 2 ELSE 1 END) WHEN 4 THEN 4 ELSE 3 END)";
constexpr const char* NUMBER = "(CASE WHEN kind IN (2, 3) THEN encode(value, 'escape')::float8 ELSE 0 END)";
constexpr const char* STRING = "(CASE WHEN kind = 4 THEN value ELSE ''::bytea END)";

// The session lock under which a server builds its indexes, apart from the schema's.
constexpr const char* INDEX_LOCK = "7306596151417418018";

// The first value of a result in binary form, a boolean; none when there is no row.
std::optional<bool> FirstBoolean(const PgResult& result)
{
    if (PQntuples(result.get()) < 1 || PQgetlength(result.get(), 0, 0) != 1)
        return std::nullopt;
    return PQgetvalue(result.get(), 0, 0)[0] != 0;
}

// 64-bit FNV-1a: index names are limited to 63 bytes, so a location and child name them by hash.
std::string Hash(std::string_view text)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return hex;
}

std::string Hex(std::string_view bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string hex = "\\x";
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The three key columns of a query bound, as text parameters; none for null and objects,
// which the index does not hold.
std::optional<std::vector<std::string>> KeyOf(const json& value)
{
    if (value.is_boolean())
        return std::vector<std::string> { value.get<bool>() ? "2" : "1", "0", "\\x" };
    if (value.is_number_unsigned())
        return std::vector<std::string> { "3", std::to_string(value.get<uint64_t>()), "\\x" };
    if (value.is_number_integer())
        return std::vector<std::string> { "3", std::to_string(value.get<int64_t>()), "\\x" };
    if (value.is_number()) {
        // Seventeen significant digits read back as the same double.
        char text[32];
        std::snprintf(text, sizeof text, "%.17g", value.get<double>());
        return std::vector<std::string> { "3", text, "\\x" };
    }
    if (value.is_string())
        return std::vector<std::string> { "4", "0", Hex(value.get_ref<const std::string&>()) };
    return std::nullopt;
}

// The SQL of one index: its names and the conditions that pick its rows, which a query must
// repeat word for word for PostgreSQL to use the partial index. The location and the child
// come from a rules file: they enter the SQL only through libpq's quoting.
struct IndexSql {
    std::string prefix;
    // The indexes' names, quoted as identifiers.
    std::string values;
    std::string objects;
    std::string valuesWhere;
    std::string objectsWhere;

    static Engine::Result<IndexSql> Make(const PostgresTreeConnection& connection, const DatabasePath& location, const DatabasePath& child)
    {
        IndexSql sql;
        sql.prefix = location.Encoded() + "/";
        std::string name = Hash(location.Encoded() + '\x01' + child.Encoded());
        sql.values = KELVARA_TRY(connection.QuoteIdentifier("kelvara_values_" + name));
        sql.objects = KELVARA_TRY(connection.QuoteIdentifier("kelvara_objects_" + name));
        std::string prefix = KELVARA_TRY(connection.QuoteLiteral(sql.prefix));
        std::string end = KELVARA_TRY(connection.QuoteLiteral(location.Encoded() + "0"));
        std::string childName = KELVARA_TRY(connection.QuoteLiteral(child.Encoded()));
        std::string childPrefix = KELVARA_TRY(connection.QuoteLiteral(child.Encoded() + "/"));
        // Lengths in characters are PostgreSQL's own, so they agree with substr and strpos
        // whatever the database's encoding.
        std::string start = "length(" + prefix + ") + 1";
        // The rows two or more levels below the location, and what follows the child's key.
        std::string below = "path > " + prefix + " AND path < " + end + " AND strpos(substr(path, " + start + "), '/') > 0";
        std::string rest = "substr(path, " + start + " + strpos(substr(path, " + start + "), '/'))";
        sql.valuesWhere = below + " AND " + rest + " = " + childName;
        sql.objectsWhere = below + " AND substr(" + rest + ", 1, length(" + childPrefix + ")) = " + childPrefix;
        return sql;
    }

    std::string Key(std::string_view path) const
    {
        std::string_view rest = path.substr(std::min(prefix.size(), path.size()));
        return std::string(rest.substr(0, rest.find('/')));
    }
};

std::string KeyColumns() { return std::string("(") + RANK + ", " + NUMBER + ", " + STRING + ")"; }

// "($n::int, $n+1::float8, $n+2::bytea)" with the key's parameters appended.
std::string KeyParameters(const std::vector<std::string>& key, std::vector<std::string>& parameters)
{
    size_t first = parameters.size() + 1;
    parameters.insert(parameters.end(), key.begin(), key.end());
    return "($" + std::to_string(first) + "::int, $" + std::to_string(first + 1) + "::float8, $" + std::to_string(first + 2) + "::bytea)";
}

// What a query asks of the index: its bounds and its end of the order. None when the index
// cannot serve it.
struct Range {
    std::optional<json> low;
    std::optional<json> high;
    bool descending = false;
    std::optional<uint32_t> limit;

    static std::optional<Range> Of(const DatabasePath& location, const Query& query)
    {
        if (query.order != QueryOrder::Child || location.IsRoot() || query.child.IsRoot() || (query.limitToFirst && query.limitToLast))
            return std::nullopt;
        Range range;
        range.low = query.equalTo ? query.equalTo : query.startAt;
        range.high = query.equalTo ? query.equalTo : query.endAt;
        // Children without the child order first, as null: only a query that starts above
        // null, or takes the last few, can leave them out.
        if ((range.low && range.low->is_null()) || (!range.low && !query.limitToLast))
            return std::nullopt;
        if ((range.low && !KeyOf(*range.low)) || (range.high && !KeyOf(*range.high)))
            return std::nullopt;
        range.descending = query.limitToLast.has_value();
        range.limit = query.limitToLast ? query.limitToLast : query.limitToFirst;
        return range;
    }
};

PostgresChildIndex::Statement ValuesOf(const IndexSql& sql, const Range& range)
{
    PostgresChildIndex::Statement statement;
    std::string& text = statement.sql;
    text = "SELECT path, kind, value FROM kelvara_nodes WHERE " + sql.valuesWhere;
    // Without a lower bound, one below every key: the planner, which cannot estimate the
    // index's predicate, then sees a range of the index and reads it instead of every row.
    std::vector<std::string> lowKey = range.low ? *KeyOf(*range.low) : std::vector<std::string> { "1", "-Infinity", "\\x" };
    auto highKey = range.high ? KeyOf(*range.high) : std::nullopt;
    auto& parameters = statement.parameters;
    if (highKey && (*highKey)[0] == lowKey[0]) {
        // Within one rank (equalTo, or startAt and endAt of one kind) the bounds go column by
        // column: PostgreSQL ends a scan bounded by a row comparison only at the end of the
        // rank, after reading every entry up to it.
        const std::string& rank = lowKey[0];
        text += std::string(" AND ") + RANK + " = " + rank;
        size_t column = rank == "3" ? 1 : 2;
        if (rank == "4")
            text += std::string(" AND ") + NUMBER + " = 0";
        if (rank == "3" || rank == "4") {
            const char* expression = rank == "3" ? NUMBER : STRING;
            const char* type = rank == "3" ? "::float8" : "::bytea";
            parameters.push_back(lowKey[column]);
            text += std::string(" AND ") + expression + " >= $" + std::to_string(parameters.size()) + type;
            parameters.push_back((*highKey)[column]);
            text += std::string(" AND ") + expression + " <= $" + std::to_string(parameters.size()) + type;
        }
    } else {
        text += " AND " + KeyColumns() + " >= " + KeyParameters(lowKey, parameters);
        if (highKey)
            text += " AND " + KeyColumns() + " <= " + KeyParameters(*highKey, parameters);
    }
    const char* direction = range.descending ? " DESC" : "";
    text += std::string(" ORDER BY ") + RANK + direction + ", " + NUMBER + direction + ", " + STRING + direction;
    if (range.limit)
        text += " LIMIT " + std::to_string(*range.limit);
    return statement;
}


Engine::Result<std::shared_ptr<const pg_result>> Run(PostgresTreeConnection& connection, const PostgresChildIndex::Statement& statement)
{
    return connection.Select(statement.sql, statement.parameters);
}

}

Engine::Result<void> PostgresChildIndex::Create(PostgresTreeConnection& connection, const DatabasePath& location, const DatabasePath& child)
{
    if (location.IsRoot() || child.IsRoot())
        return Engine::MakeError("an index needs a location below the root and a child");
    IndexSql sql = KELVARA_TRY(IndexSql::Make(connection, location, child));
    // A session lock taken by polling: a statement waiting for the lock would hold a snapshot,
    // and the other server's concurrent build waits for every older snapshot to end.
    for (;;) {
        PgResult locked = KELVARA_TRY(connection.Select(std::string("SELECT pg_try_advisory_lock(") + INDEX_LOCK + ")", {}));
        if (FirstBoolean(locked) == true)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    auto build = [&](const std::string& name, const std::string& columns, const std::string& where) -> Engine::Result<void> {
        PgResult valid = KELVARA_TRY(connection.Select("SELECT indisvalid FROM pg_index WHERE indexrelid = to_regclass($1)", { name }));
        if (FirstBoolean(valid) == false)
            KELVARA_TRY_VOID(connection.Execute("DROP INDEX CONCURRENTLY IF EXISTS " + name));
        return connection.Execute("CREATE INDEX CONCURRENTLY IF NOT EXISTS " + name + " ON kelvara_nodes(" + columns + ") WHERE " + where);
    };
    auto built = build(sql.values, std::string(RANK) + ", " + NUMBER + ", " + STRING, sql.valuesWhere);
    if (built)
        built = build(sql.objects, "path", sql.objectsWhere);
    auto unlocked = connection.Execute(std::string("SELECT pg_advisory_unlock(") + INDEX_LOCK + ")");
    KELVARA_TRY_VOID(built);
    return unlocked;
}

Engine::Result<std::optional<PostgresChildIndex::Statement>> PostgresChildIndex::ValuesStatement(PostgresTreeConnection& connection, const DatabasePath& location, const Query& query)
{
    auto range = Range::Of(location, query);
    if (!range)
        return std::optional<Statement>();
    IndexSql sql = KELVARA_TRY(IndexSql::Make(connection, location, query.child));
    return std::optional<Statement>(ValuesOf(sql, *range));
}

Engine::Result<std::optional<std::vector<QueryChild>>> PostgresChildIndex::Candidates(PostgresTreeConnection& connection, const DatabasePath& location, const Query& query)
{
    using Answer = std::optional<std::vector<QueryChild>>;
    auto range = Range::Of(location, query);
    if (!range)
        return Answer();
    IndexSql sql = KELVARA_TRY(IndexSql::Make(connection, location, query.child));

    std::vector<QueryChild> candidates;
    // Objects order after every primitive, so they are candidates unless a bound above leaves
    // them out.
    if (!range->high) {
        PgResult objects = KELVARA_TRY(Run(connection, { "SELECT path FROM kelvara_nodes WHERE " + sql.objectsWhere, {} }));
        std::set<std::string> objectKeys;
        for (int row = 0; row < PQntuples(objects.get()); ++row) {
            std::string key = sql.Key(std::string_view(PQgetvalue(objects.get(), row, 0), size_t(PQgetlength(objects.get(), row, 0))));
            if (objectKeys.insert(key).second)
                candidates.push_back({ key, json(), true });
        }
    }

    size_t primitives = 0;
    auto collect = [&](const PGresult* result) -> Engine::Result<void> {
        for (int row = 0; row < PQntuples(result); ++row) {
            std::string key = sql.Key(std::string_view(PQgetvalue(result, row, 0), size_t(PQgetlength(result, row, 0))));
            candidates.push_back({ std::move(key), KELVARA_TRY(PostgresTreeConnection::DecodeLeaf(result, row)), false });
            ++primitives;
        }
        return {};
    };
    PgResult values = KELVARA_TRY(Run(connection, ValuesOf(sql, *range)));
    KELVARA_TRY_VOID(collect(values.get()));

    auto limit = range->limit;
    if (limit && *limit > 0 && primitives == *limit) {
        // Children that tie with the last one taken are ordered by key, so all of them are
        // candidates; the ones already taken are left out by their keys.
        Statement ties { "SELECT path, kind, value FROM kelvara_nodes WHERE " + sql.valuesWhere, {} };
        ties.sql += " AND " + KeyColumns() + " = " + KeyParameters(*KeyOf(candidates.back().value), ties.parameters);
        PgResult tied = KELVARA_TRY(Run(connection, ties));
        std::set<std::string> taken;
        for (size_t i = candidates.size() - primitives; i < candidates.size(); ++i)
            taken.insert(candidates[i].key);
        for (int row = 0; row < PQntuples(tied.get()); ++row) {
            std::string key = sql.Key(std::string_view(PQgetvalue(tied.get(), row, 0), size_t(PQgetlength(tied.get(), row, 0))));
            if (!taken.contains(key))
                candidates.push_back({ std::move(key), KELVARA_TRY(PostgresTreeConnection::DecodeLeaf(tied.get(), row)), false });
        }
    }
    // Too few children have the child: children without it (null) may be in the answer.
    if (!range->low && limit && candidates.size() < *limit)
        return Answer();
    return Answer(std::move(candidates));
}

}
