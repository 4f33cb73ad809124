#include "server/TreeStore.h"

#include <filesystem>

namespace Server {

Engine::Result<std::unique_ptr<TreeStore>> TreeStore::Open(const std::string& file, Durability durability, int connections)
{
    std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error)
            return Engine::MakeError("cannot create " + parent.string() + ": " + error.message());
    }
    std::unique_ptr<TreeStore> store(new TreeStore());
    for (int i = 0; i < std::max(connections, 1); ++i) {
        auto connection = KELVARA_TRY(TreeConnection::Open(file, durability));
        store->idle.push_back(connection.get());
        store->connections.push_back(std::move(connection));
    }
    return store;
}

TreeStore::~TreeStore() = default;

TreeConnection& TreeStore::Acquire()
{
    std::unique_lock lock(poolMutex);
    poolChanged.wait(lock, [this] { return !idle.empty(); });
    TreeConnection* connection = idle.back();
    idle.pop_back();
    return *connection;
}

void TreeStore::Release(TreeConnection& connection)
{
    {
        std::lock_guard lock(poolMutex);
        idle.push_back(&connection);
    }
    poolChanged.notify_one();
}

Engine::Result<void> TreeStore::Read(const Work& work)
{
    return Run(work, false);
}

Engine::Result<void> TreeStore::Write(const Work& work)
{
    std::lock_guard writer(writerMutex);
    return Run(work, true);
}

Engine::Result<void> TreeStore::Run(const Work& work, bool forWriting)
{
    TreeConnection& connection = Acquire();
    Engine::Result<void> result;
    try {
        result = connection.Begin(forWriting);
        if (result)
            result = work(connection);
        if (result)
            result = connection.Commit();
    } catch (const std::exception& exception) {
        result = Engine::MakeError(std::string("storage failure: ") + exception.what());
    }
    connection.Rollback();
    Release(connection);
    return result;
}

}
