#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/TreeConnection.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Server {

class FileLock;

// The database tree in one SQLite file in write-ahead-log mode, served by this process alone.
// Readers run side by side and beside the writer. Writes go to one committing thread, which
// runs the writes that arrived together in one transaction and commits them with one sync:
// each write is answered only after that commit, and each runs in a savepoint of its own, so
// a failing write undoes only its own changes and a half-done one is never seen.
class TreeStore {
public:
    // Told about every batch of writes, on the committing thread.
    struct Observer {
        // Before the batch runs: the locations its writes may change, each with its ancestors
        // and descendants.
        std::function<void(const std::vector<DatabasePath>&)> writesStarting;
        // After the batch is committed or rolled back, before any of its writes is answered.
        std::function<void(const std::vector<DatabasePath>&)> writesFinished;
        // Just before the commit, with the number of writes it holds.
        std::function<void(size_t writes)> committing;
    };

    // Opens (or creates) the file with `readers` connections for reading, one per thread that
    // may read at the same time, and one for the committing thread. Fails when another server
    // holds the file.
    static Engine::Result<std::unique_ptr<TreeStore>> Open(const std::string& file, Durability durability, int readers, Observer observer = {});
    // Commits the writes still queued, then closes the file.
    ~TreeStore();

    using Work = std::function<Engine::Result<void>(TreeConnection&)>;
    using Done = std::function<void(Engine::Result<void>)>;
    // Runs `work` on a consistent snapshot of the tree.
    Engine::Result<void> Read(const Work& work);
    // Queues `work`, which may change `location` and nothing outside it. `done` runs on the
    // committing thread once the write is committed (with Durability::Full, on the disk) or
    // has failed. A `work` that changes nothing may still succeed.
    void Submit(DatabasePath location, Work work, Done done);
    // Submit() and wait for the outcome.
    Engine::Result<void> Write(DatabasePath location, const Work& work);
    // The transactions committed so far.
    uint64_t Commits() const { return commits; }

private:
    struct PendingWrite {
        DatabasePath location;
        Work work;
        Done done;
    };

    TreeStore() = default;
    TreeConnection& Acquire();
    void Release(TreeConnection& connection);
    void CommitLoop();
    void CommitBatch(std::vector<PendingWrite>& batch);

    std::unique_ptr<FileLock> fileLock;
    Observer observer;
    std::vector<std::unique_ptr<TreeConnection>> connections;
    std::vector<TreeConnection*> idle;
    std::mutex poolMutex;
    std::condition_variable poolChanged;

    std::unique_ptr<TreeConnection> writer;
    std::thread committer;
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<PendingWrite> queue;
    bool stopping = false;
    std::atomic<uint64_t> commits { 0 };
};

}
