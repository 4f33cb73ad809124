/*
 * Checks how a database setting is sorted into PostgreSQL URI or SQLite file, and how it is
 * written to a log without its password.
 */
#include "server/DatabaseName.h"

#include <gtest/gtest.h>

namespace Server {

TEST(DatabaseNameTest, UrisNamePostgresAndEverythingElseAnSqliteFile)
{
    EXPECT_TRUE(DatabaseName::IsPostgresUri("postgresql://kelvara@db/players"));
    EXPECT_TRUE(DatabaseName::IsPostgresUri("postgres:///players?host=/run/postgresql"));
    EXPECT_FALSE(DatabaseName::IsPostgresUri("players.db"));
    // The scheme counts only at the very start; further inside it is part of a file path.
    EXPECT_FALSE(DatabaseName::IsPostgresUri("/var/lib/kelvara/postgresql://x.db"));
    EXPECT_FALSE(DatabaseName::IsPostgresUri("file:players.db"));
}

TEST(DatabaseNameTest, LoggableNamesHideEveryPassword)
{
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
    // A password is masked both before the @ and as a query parameter, while user, host, port and
    // other parameters stay readable. An escaped one such as p%40ss is replaced whole, and a name
    // without a password comes back unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(DatabaseName::Loggable(c.database), c.logged) << c.database;
}

}
