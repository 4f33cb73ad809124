#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/QueryFilter.h"
#include "server/RequestOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace Server {

class SqliteTreeConnection;

// An SQLite index of the values of one child of every child of one location (the "time" of
// every record below "players"), kept by SQLite itself with every write: two partial indexes
// of the rows table, one of the children's primitive values in query order and one of the
// children whose ordering child is an object. An ordered query by that child with a limit, or
// from a starting value, reads the few index entries it needs instead of every row of the
// location.
class ChildIndex {
public:
    // Creates the index when the file has none yet; run inside a write.
    static Engine::Result<void> Create(SqliteTreeConnection& connection, const DatabasePath& location, const DatabasePath& child);
    // The children that can be in the answer to `query` (ordered by the indexed child), with
    // their ordering values, for QueryFilter::Apply to order and cut: a superset of the answer.
    // None when the index cannot tell (the answer may hold children that lack the child, or the
    // query has a form the index does not serve); then every row must be scanned.
    static Engine::Result<std::optional<std::vector<QueryChild>>> Candidates(SqliteTreeConnection& connection, const DatabasePath& location, const Query& query);
};

}
