#include "server/TableStore.h"

#include "server/PostgresStore.h"
#include "server/TreeStore.h"

#include <future>

namespace Server {

namespace {

constexpr std::string_view UNAVAILABLE = "database unavailable: ";

}

bool TableStore::IsPostgresUri(std::string_view database)
{
    return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string TableStore::LoggableName(std::string_view database)
{
    if (!IsPostgresUri(database))
        return std::string(database);
    std::string masked(database);
    size_t authority = masked.find("://") + 3;
    size_t authorityEnd = masked.find_first_of("/?", authority);
    size_t at = masked.rfind('@', authorityEnd == std::string::npos ? masked.size() : authorityEnd);
    if (at != std::string::npos && at >= authority) {
        size_t colon = masked.find(':', authority);
        if (colon != std::string::npos && colon < at)
            masked.replace(colon + 1, at - colon - 1, "***");
    }
    size_t query = masked.find('?');
    while (query != std::string::npos) {
        size_t start = query + 1;
        size_t end = masked.find('&', start);
        std::string_view parameter = std::string_view(masked).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (parameter.starts_with("password=")) {
            masked.replace(start + 9, parameter.size() - 9, "***");
            end = masked.find('&', start);
        }
        query = end;
    }
    return masked;
}

Engine::Result<std::unique_ptr<TableStore>> TableStore::Open(const std::string& database, Durability durability, int readers, Observer observer)
{
    if (IsPostgresUri(database))
        return std::unique_ptr<TableStore>(KELVARA_TRY(PostgresStore::Open(database, durability, readers, std::move(observer))));
    return std::unique_ptr<TableStore>(KELVARA_TRY(TreeStore::Open(database, durability, readers, std::move(observer))));
}

Engine::Result<void> TableStore::Write(DatabasePath location, const Work& work)
{
    std::promise<Engine::Result<void>> outcome;
    auto answered = outcome.get_future();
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
