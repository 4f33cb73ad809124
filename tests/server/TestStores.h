#pragma once

#include "tests/server/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <string>

namespace Server::TestSupport {

// The stores a test of the players server runs against, as its parameter.
enum class StoreKind { Sqlite,
    Postgres };

// The database a test's server is given: an SQLite file in `directory`, or the test process's
// PostgreSQL server (PostgresServer::Shared) with an empty players table. Empty, with the reason
// in `skipReason`, when that store cannot be had here.
std::string TestDatabase(StoreKind kind, const TemporaryDirectory& directory, std::string& skipReason);

// The store's name in test names: sqlite or postgres.
void PrintTo(StoreKind kind, std::ostream* out);

// A test run against each store (KELVARA_INSTANTIATE_FOR_EVERY_STORE): SetUp gives it its
// database, or skips it when the store cannot be had here. A fixture that sets up more calls
// this SetUp first and returns when IsSkipped().
class EveryStoreTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override;

    TemporaryDirectory directory;
    // An SQLite file in `directory` or a PostgreSQL URI.
    std::string database;
};

}

// Runs every TEST_P of `Suite` against each store: Sqlite/Suite.Name/0 and Postgres/Suite.Name/0.
#define KELVARA_INSTANTIATE_FOR_EVERY_STORE(Suite)                                                        \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(::Server::TestSupport::StoreKind::Sqlite)); \
    INSTANTIATE_TEST_SUITE_P(Postgres, Suite, ::testing::Values(::Server::TestSupport::StoreKind::Postgres))
