#include "server/ChildIndex.h"

#include "server/SqliteTreeConnection.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <set>

namespace Server {

namespace {

using nlohmann::json;

// An SQL string literal. The location and the child come from a rules file, so they are never
// pasted into SQL as they are: quotes are doubled, and keys hold no control characters.
std::string Literal(std::string_view text)
{
    std::string literal = "'";
    for (char c : text) {
        literal += c;
        if (c == '\'')
            literal += '\'';
    }
    return literal + "'";
}

std::string Hex(std::string_view text)
{
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The SQL of one index: its names and the conditions that pick its rows, which a query must
// repeat word for word for SQLite to use the partial index.
struct IndexSql {
    std::string prefix;
    std::string values;
    std::string objects;
    std::string valuesWhere;
    std::string objectsWhere;

    IndexSql(const DatabasePath& location, const DatabasePath& child)
    {
        prefix = location.Encoded() + "/";
        std::string name = Hex(location.Encoded() + '\x01' + child.Encoded());
        values = "\"kelvara_values_" + name + "\"";
        objects = "\"kelvara_objects_" + name + "\"";
        std::string start = "length(" + Literal(prefix) + ") + 1";
        // The rows two or more levels below the location, and what follows the child's key.
        std::string below = "path > " + Literal(prefix) + " AND path < " + Literal(location.Encoded() + "0") + " AND instr(substr(path, " + start
            + "), '/') > 0";
        std::string rest = "substr(path, " + start + " + instr(substr(path, " + start + "), '/')";
        valuesWhere = below + " AND " + rest + ") = " + Literal(child.Encoded());
        objectsWhere = below + " AND " + rest + ", " + std::to_string(child.Encoded().size() + 1) + ") = " + Literal(child.Encoded() + "/");
    }

    std::string Key(std::string_view path) const
    {
        std::string_view rest = path.substr(prefix.size());
        return std::string(rest.substr(0, rest.find('/')));
    }
};

// An ordering value as the index orders it: booleans (class 0) before numbers and strings
// (class 1), which SQLite orders numbers first, then strings by their bytes.
bool Bind(sqlite3_stmt* statement, int index, const json& value)
{
    if (value.is_boolean()) {
        sqlite3_bind_int(statement, index, 0);
        sqlite3_bind_int(statement, index + 1, value.get<bool>() ? 1 : 0);
    } else if (value.is_number_integer()) {
        sqlite3_bind_int(statement, index, 1);
        sqlite3_bind_int64(statement, index + 1, value.is_number_unsigned() ? int64_t(value.get<uint64_t>()) : value.get<int64_t>());
    } else if (value.is_number()) {
        sqlite3_bind_int(statement, index, 1);
        sqlite3_bind_double(statement, index + 1, value.get<double>());
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        sqlite3_bind_int(statement, index, 1);
        sqlite3_bind_text(statement, index + 1, text.data(), int(text.size()), SQLITE_TRANSIENT);
    } else {
        return false;
    }
    return true;
}

class Statement {
public:
    ~Statement() { sqlite3_finalize(statement); }
    sqlite3_stmt* statement = nullptr;
};

}

Engine::Result<void> ChildIndex::Create(SqliteTreeConnection& connection, const DatabasePath& location, const DatabasePath& child)
{
    if (location.IsRoot() || child.IsRoot())
        return Engine::MakeError("an index needs a location below the root and a child");
    IndexSql sql(location, child);
    KELVARA_TRY_VOID(connection.Execute(
        ("CREATE INDEX IF NOT EXISTS " + sql.values + " ON nodes(kind <> " + std::to_string(SqliteTreeConnection::BOOLEAN_KIND) + ", value) WHERE " + sql.valuesWhere)
            .c_str()));
    return connection.Execute(("CREATE INDEX IF NOT EXISTS " + sql.objects + " ON nodes(path) WHERE " + sql.objectsWhere).c_str());
}

Engine::Result<std::optional<std::vector<QueryChild>>> ChildIndex::Candidates(SqliteTreeConnection& connection, const DatabasePath& location, const Query& query)
{
    using Answer = std::optional<std::vector<QueryChild>>;
    if (query.order != QueryOrder::Child || location.IsRoot() || (query.limitToFirst && query.limitToLast))
        return Answer();
    std::optional<json> low = query.equalTo ? query.equalTo : query.startAt;
    std::optional<json> high = query.equalTo ? query.equalTo : query.endAt;
    // Children without the child order first, as null: only a query that starts above null,
    // or takes the last few, can leave them out.
    if ((low && low->is_null()) || (!low && !query.limitToLast))
        return Answer();
    if ((low && low->is_object()) || (high && (high->is_object() || high->is_null())))
        return Answer();

    IndexSql sql(location, query.child);
    std::string kindOrder = "(kind <> " + std::to_string(SqliteTreeConnection::BOOLEAN_KIND) + ")";
    std::vector<QueryChild> candidates;
    std::set<std::string> objectKeys;
    // Objects order after every primitive, so they are candidates unless a bound above leaves
    // them out.
    if (!high) {
        Statement objects;
        std::string text = "SELECT path FROM nodes INDEXED BY " + sql.objects + " WHERE " + sql.objectsWhere;
        if (sqlite3_prepare_v2(connection.database, text.c_str(), -1, &objects.statement, nullptr) != SQLITE_OK)
            return Answer();
        int status;
        while ((status = sqlite3_step(objects.statement)) == SQLITE_ROW) {
            auto path = reinterpret_cast<const char*>(sqlite3_column_text(objects.statement, 0));
            std::string key = sql.Key(path ? path : "");
            if (objectKeys.insert(key).second)
                candidates.push_back({ key, json(), true });
        }
        if (status != SQLITE_DONE)
            return connection.Failure("cannot read an index");
    }

    size_t primitives = 0;
    std::set<std::string> primitiveKeys;
    auto collect = [&](sqlite3_stmt* statement) -> Engine::Result<void> {
        int status;
        while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
            auto path = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            std::string key = sql.Key(path ? path : "");
            json value = KELVARA_TRY(SqliteTreeConnection::Leaf(statement, 1));
            if (primitiveKeys.insert(key).second) {
                candidates.push_back({ key, std::move(value), false });
                ++primitives;
            }
        }
        if (status != SQLITE_DONE)
            return connection.Failure("cannot read an index");
        return {};
    };
    // SQLite seeks a range of the index only within one class, so each class is read on its own,
    // in query order, until the limit is reached.
    bool descending = query.limitToLast.has_value();
    std::optional<uint32_t> limit = query.limitToLast ? query.limitToLast : query.limitToFirst;
    std::string select = "SELECT path, kind, value FROM nodes INDEXED BY " + sql.values + " WHERE " + sql.valuesWhere + " AND " + kindOrder + " = ?1";
    int lowClass = low ? (low->is_boolean() ? 0 : 1) : 0;
    int highClass = high ? (high->is_boolean() ? 0 : 1) : 1;
    for (int step = 0; step < 2; ++step) {
        int valueClass = descending ? 1 - step : step;
        if (valueClass < lowClass || valueClass > highClass || (limit && primitives >= *limit))
            continue;
        bool fromLow = low && valueClass == lowClass;
        bool toHigh = high && valueClass == highClass;
        std::string text = select + (fromLow ? " AND value >= ?2" : "") + (toHigh ? " AND value <= ?4" : "") + " ORDER BY value"
            + (descending ? " DESC" : "") + (limit ? " LIMIT ?6" : "");
        Statement values;
        if (sqlite3_prepare_v2(connection.database, text.c_str(), -1, &values.statement, nullptr) != SQLITE_OK)
            return Answer();
        sqlite3_bind_int(values.statement, 1, valueClass);
        if ((fromLow && !Bind(values.statement, 1, *low)) || (toHigh && !Bind(values.statement, 3, *high)))
            return Answer();
        // Bind() set ?1 to the bound's class, which is this class.
        if (limit)
            sqlite3_bind_int64(values.statement, 6, int64_t(*limit - primitives));
        KELVARA_TRY_VOID(collect(values.statement));
    }

    if (limit && *limit > 0 && primitives == *limit) {
        // Children that tie with the last one taken are ordered by key, so all of them are
        // candidates.
        Statement ties;
        std::string tiesText = select + " AND value = ?2";
        if (sqlite3_prepare_v2(connection.database, tiesText.c_str(), -1, &ties.statement, nullptr) != SQLITE_OK)
            return Answer();
        if (!Bind(ties.statement, 1, candidates.back().value))
            return Answer();
        KELVARA_TRY_VOID(collect(ties.statement));
    }
    // Too few children have the child: children without it (null) may be in the answer.
    if (!low && limit && candidates.size() < *limit)
        return Answer();
    return Answer(std::move(candidates));
}

}
