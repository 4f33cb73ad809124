/*
 * Pins how a database setting is told apart as a PostgreSQL URI or an SQLite file name, and how it
 * reads in a log once its password is masked. Both functions are called on the class itself, so no
 * database is opened.
 */
#include "server/TableStore.h"

#include <gtest/gtest.h>

namespace Server {

TEST(TableStoreTest, UrisNamePostgresAndEverythingElseAnSqliteFile)
{
    EXPECT_TRUE(TableStore::IsPostgresUri("postgresql://kelvara@db/players"));
    EXPECT_TRUE(TableStore::IsPostgresUri("postgres:///players?host=/run/postgresql"));
    EXPECT_FALSE(TableStore::IsPostgresUri("players.db"));
    // The scheme counts only at the very start, so a path that merely contains it stays a file
    // name.
    EXPECT_FALSE(TableStore::IsPostgresUri("/var/lib/kelvara/postgresql://x.db"));
    EXPECT_FALSE(TableStore::IsPostgresUri("file:players.db"));
}

TEST(TableStoreTest, LoggableNamesHideEveryPassword)
{
    // A password is masked after the user name and as a query parameter alike; the rest of the URI
    // must come through unchanged.
    struct Case {
        const char* database;
        const char* logged;
    } cases[] = {
        { "players.db", "players.db" },
        { "postgresql://kelvara@db/players", "postgresql://kelvara@db/players" },
        { "postgresql://kelvara:s3cret@db:5432/players", "postgresql://kelvara:***@db:5432/players" },
        { "postgresql://kelvara:p%40ss@db/players?sslmode=require", "postgresql://kelvara:***@db/players?sslmode=require" },
        { "postgres://db/players?user=k&password=s3cret&sslmode=require", "postgres://db/players?user=k&password=***&sslmode=require" },
        { "postgresql:///players?password=s3cret", "postgresql:///players?password=***" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(TableStore::LoggableName(c.database), c.logged) << c.database;
}

}
