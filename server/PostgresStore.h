#pragma once

#include "engine/core/Result.h"
#include "server/ConnectionPool.h"
#include "server/CommitQueue.h"
#include "server/TableStore.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Server {

class PostgresTreeConnection;

// The tree in a PostgreSQL database that several servers may share. Reads run on a pool of
// connections, each in a read-only repeatable-read transaction. Writes are committed one batch
// at a time (CommitQueue): the writes that arrived together run in one transaction, each in a
// savepoint of its own, and are answered once the database has committed it. Before a batch runs it
// takes advisory locks in one global order: shared ones on the ancestors of each location and
// an exclusive one on the location itself, so that writes of any server to one location, or to
// a location and one inside it, follow each other, and what a conditional write compares with
// is what it replaces. Each commit notifies the other servers of its locations (NOTIFY), and a
// listening connection tells the observer of theirs, so that kept read answers are dropped;
// while that connection is lost, the observer is told of a write at the root that lasts until
// it listens again. A kept answer is used only after CatchUp(), so it is never older than a
// write that another server acknowledged before the request came. Failures while the database cannot be reached are TableStore::Unavailable.
class PostgresStore final : public TableStore {
public:
    static Engine::Result<std::unique_ptr<PostgresStore>> Open(const std::string& uri, Durability durability, int readers, Observer observer = {});
    // Commits the writes still queued, then closes the connections.
    ~PostgresStore() override;

    Engine::Result<void> Read(const Work& work) override;
    // Commits at once on the calling thread when no commit is under way; `done` runs on the
    // thread that commits.
    void Submit(DatabasePath location, Work work, Done done) override;
    // A PostgresChildIndex in the database; a database that has it keeps it as it is.
    Engine::Result<void> CreateIndex(const DatabasePath& location, const DatabasePath& child) override;
    uint64_t Commits() const override { return commits; }
    bool SharedWithOtherServers() const override { return true; }
    // One round trip on the listening connection, shared by the calls that wait meanwhile:
    // PostgreSQL delivers every notification committed before a query ahead of its answer.
    Engine::Result<void> CatchUp() override;

private:
    PostgresStore() = default;
    void CommitBatch(CommitQueue::Batch& batch);
    Engine::Result<void> Lock(const CommitQueue::Batch& batch);
    Engine::Result<void> Notify(const CommitQueue::Batch& batch);
    void ListenLoop();
    // Tells the observer of the other servers' writes in `payloads`.
    void Announce(const std::vector<std::string>& payloads);

    std::string uri;
    Durability durability = Durability::Full;
    Observer observer;
    // Tells this server's notifications from the others'.
    std::string serverId;

    ConnectionPool<PostgresTreeConnection> readers;

    std::unique_ptr<PostgresTreeConnection> writer;
    std::atomic<uint64_t> commits { 0 };
    std::unique_ptr<CommitQueue> pending;

    std::unique_ptr<PostgresTreeConnection> listener;
    std::thread listening;
    std::atomic<bool> stopListening { false };
    std::atomic<bool> listeningNow { false };
    // Wakes the listening thread for a catch-up.
    int wakeFd = -1;
    std::mutex catchUpMutex;
    std::condition_variable caughtUp;
    uint64_t catchUpsWanted = 0;
    uint64_t catchUpsDone = 0;
    uint64_t catchUpsFailed = 0;
};

}
