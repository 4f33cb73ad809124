#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/TableStore.h"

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
class SqliteTreeConnection;

// The database tree in one SQLite file in write-ahead-log mode, served by this process alone.
// Readers run side by side and beside the writer. Writes go to one committing thread, which
// runs the writes that arrived together in one transaction and commits them with one sync:
// each write is answered only after that commit, and each runs in a savepoint of its own, so
// a failing write undoes only its own changes and a half-done one is never seen.
class TreeStore final : public TableStore {
public:
    // Opens (or creates) the file with `readers` connections for reading, one per thread that
    // may read at the same time, and one for the committing thread. Fails when another server
    // holds the file.
    static Engine::Result<std::unique_ptr<TreeStore>> Open(const std::string& file, Durability durability, int readers, Observer observer = {});
    // Commits the writes still queued, then closes the file.
    ~TreeStore() override;

    Engine::Result<void> Read(const Work& work) override;
    // `done` runs on the committing thread.
    void Submit(DatabasePath location, Work work, Done done) override;
    // A ChildIndex in the file; a file that has it keeps it as it is.
    Engine::Result<void> CreateIndex(const DatabasePath& location, const DatabasePath& child) override;
    uint64_t Commits() const override { return commits; }

private:
    struct PendingWrite {
        DatabasePath location;
        Work work;
        Done done;
    };

    TreeStore() = default;
    SqliteTreeConnection& Acquire();
    void Release(SqliteTreeConnection& connection);
    void CommitLoop();
    void CommitBatch(std::vector<PendingWrite>& batch);

    std::unique_ptr<FileLock> fileLock;
    Observer observer;
    std::vector<std::unique_ptr<SqliteTreeConnection>> connections;
    std::vector<SqliteTreeConnection*> idle;
    std::mutex poolMutex;
    std::condition_variable poolChanged;

    std::unique_ptr<SqliteTreeConnection> writer;
    std::thread committer;
    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<PendingWrite> queue;
    bool stopping = false;
    std::atomic<uint64_t> commits { 0 };
};

}
