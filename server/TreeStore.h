#pragma once

#include "engine/core/Result.h"
#include "server/ConnectionPool.h"
#include "server/DatabasePath.h"
#include "server/CommitQueue.h"
#include "server/TableStore.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Server {

class FileLock;
class SqliteTreeConnection;

// The database tree in one SQLite file in write-ahead-log mode, served by this process alone.
// Readers run side by side and beside the writer. Writes are committed one batch at a time
// (CommitQueue): the writes that arrived together run in one transaction with one sync:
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
    // Commits at once on the calling thread when no commit is under way; `done` runs on the
    // thread that commits.
    void Submit(DatabasePath location, Work work, Done done) override;
    std::optional<Engine::Result<void>> WriteNow(const DatabasePath& location, const Work& work) override;
    bool MayWriteNow() override { return pending->Alone(); }
    // A ChildIndex in the file; a file that has it keeps it as it is.
    Engine::Result<void> CreateIndex(const DatabasePath& location, const DatabasePath& child) override;
    uint64_t Commits() const override { return commits; }

private:
    TreeStore() = default;
    void CommitBatch(std::vector<CommitQueue::PendingWrite>& batch);

    std::unique_ptr<FileLock> fileLock;
    Observer observer;
    ConnectionPool<SqliteTreeConnection> readers;

    std::unique_ptr<SqliteTreeConnection> writer;
    std::atomic<uint64_t> commits { 0 };
    std::unique_ptr<CommitQueue> pending;
};

}
