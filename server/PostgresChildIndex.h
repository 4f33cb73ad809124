#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/QueryFilter.h"
#include "server/RequestOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace Server {

class PostgresTreeConnection;

// A PostgreSQL index of the values of one child of every child of one location (the "time" of
// every record below "players"), kept by PostgreSQL in the transaction of every write: two
// partial indexes of kelvara_nodes, one over a sort key of the children's primitive values
// (rank, number, string bytes) in query order and one of the rows of children whose ordering
// child is an object. An ordered query by that child with a limit, or from a starting value,
// reads the few index entries it needs instead of every row of the location. Numbers are
// ordered as doubles, which never puts two numbers in the opposite order to QueryFilter's, so
// the rows taken plus those that tie with the last one hold the answer.
class PostgresChildIndex {
public:
    // One statement that Candidates runs: its SQL and its text parameters.
    struct Statement {
        std::string sql;
        std::vector<std::string> parameters;
    };

    // Creates the index when the database has none yet, without holding the table's writes
    // while it is built (CREATE INDEX CONCURRENTLY), and makes again an index that a build cut
    // short left invalid. Servers that start together take turns. Run on a connection of its
    // own, outside a transaction: the build waits for every transaction that uses the table.
    static Engine::Result<void> Create(PostgresTreeConnection& connection, const DatabasePath& location, const DatabasePath& child);
    // The children that can be in the answer to `query` (ordered by the indexed child), with
    // their ordering values, for QueryFilter::Apply to order and cut: a superset of the answer.
    // None when the index cannot tell (the answer may hold children that lack the child, or the
    // query has a form the index does not serve); then every row must be scanned.
    static Engine::Result<std::optional<std::vector<QueryChild>>> Candidates(PostgresTreeConnection& connection, const DatabasePath& location, const Query& query);
    // The statement that reads the primitive values for `query`, none when the index does not
    // serve it: for EXPLAIN.
    static Engine::Result<std::optional<Statement>> ValuesStatement(PostgresTreeConnection& connection, const DatabasePath& location, const Query& query);
};

}
