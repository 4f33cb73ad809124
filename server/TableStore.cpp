/*
 * Chooses the store that a database name calls for, and gives both kinds a blocking write built on
 * Submit() and a message prefix that marks an unreachable database.
 */
#include "server/TableStore.h"

#include "server/DatabaseName.h"
#include "server/PostgresStore.h"
#include "server/TreeStore.h"

#include <future>

namespace Server {

namespace {

// The mark is only text at the front of the message, so IsUnavailable() no longer recognises an
// error once something is put before it.
constexpr std::string_view UNAVAILABLE = "database unavailable: ";

}

Engine::Result<std::unique_ptr<TableStore>> TableStore::Open(const std::string& database, Durability durability, int readers, Observer observer)
{
    if (DatabaseName::IsPostgresUri(database))
        return std::unique_ptr<TableStore>(KELVARA_TRY(PostgresStore::Open(database, durability, readers, std::move(observer))));
    return std::unique_ptr<TableStore>(KELVARA_TRY(TreeStore::Open(database, durability, readers, std::move(observer))));
}

Engine::Result<void> TableStore::Write(DatabasePath location, const Work& work)
{
    std::promise<Engine::Result<void>> outcome;
    auto answered = outcome.get_future();
    // The callback refers to this frame, which get() keeps until the outcome is set. Never call
    // this from the thread that must run the callback later.
    Submit(std::move(location), work, [&outcome](Engine::Result<void> result) { outcome.set_value(std::move(result)); });
    return answered.get();
}

std::optional<Engine::Result<void>> TableStore::WriteNow(const DatabasePath&, const Work&)
{
    return std::nullopt;
}

Engine::Error TableStore::Unavailable(std::string message)
{
    return Engine::MakeError(std::string(UNAVAILABLE) + message);
}

bool TableStore::IsUnavailable(const Engine::Error& error)
{
    return error.message.starts_with(UNAVAILABLE);
}

}
