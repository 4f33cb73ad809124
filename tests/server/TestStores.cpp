/*
 * Picks the database for a test by store kind and turns an unavailable store into a skipped test.
 * An empty name from TestDatabase is the signal that SetUp acts on.
 */
#include "tests/server/TestStores.h"

#include "tests/server/PostgresServer.h"

namespace Server::TestSupport {

void PrintTo(StoreKind kind, std::ostream* out)
{
    *out << (kind == StoreKind::Sqlite ? "sqlite" : "postgres");
}

std::string TestDatabase(StoreKind kind, const TemporaryDirectory& directory, std::string& skipReason)
{
    if (kind == StoreKind::Sqlite)
        return directory.File("players.db");
    PostgresServer* postgres = PostgresServer::ForTest(skipReason);
    if (!postgres)
        return {};
    std::string error;
    // The server outlives a single test, so the table an earlier one left must go. Failing here
    // marks the test failed as well as skipped.
    if (!postgres->Execute("DROP TABLE IF EXISTS kelvara_nodes", &error)) {
        ADD_FAILURE() << "cannot empty the players table: " << error;
        skipReason = error;
        return {};
    }
    return postgres->Uri();
}

void EveryStoreTest::SetUp()
{
    std::string skipReason;
    database = TestDatabase(GetParam(), directory, skipReason);
    if (database.empty())
        GTEST_SKIP() << skipReason;
}

}
