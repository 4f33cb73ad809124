#pragma once

#include "engine/core/Result.h"
#include "server/TreeConnection.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Server {

// The database tree in one SQLite file in write-ahead-log mode: readers run side by side and
// beside the writer, writers take turns, and every write is one transaction, so a write that
// was acknowledged is on disk and a half-done one is never seen.
class TreeStore {
public:
    // Opens (or creates) the file with `connections` connections, one per thread that may use
    // the store at the same time.
    static Engine::Result<std::unique_ptr<TreeStore>> Open(const std::string& file, Durability durability, int connections);
    ~TreeStore();

    using Work = std::function<Engine::Result<void>(TreeConnection&)>;
    // Runs `work` on a consistent snapshot of the tree.
    Engine::Result<void> Read(const Work& work);
    // Runs `work` as one write transaction; it is committed when `work` succeeds and rolled back
    // otherwise. A `work` that changes nothing may still succeed.
    Engine::Result<void> Write(const Work& work);

private:
    TreeStore() = default;
    TreeConnection& Acquire();
    void Release(TreeConnection& connection);
    Engine::Result<void> Run(const Work& work, bool forWriting);

    std::vector<std::unique_ptr<TreeConnection>> connections;
    std::vector<TreeConnection*> idle;
    std::mutex poolMutex;
    std::condition_variable poolChanged;
    std::mutex writerMutex;
};

}
