#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/Durability.h"
#include "server/TreeConnection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Server {

// Where the players table is stored, as the request handler sees it: consistent reads, and
// writes that are answered only once committed (with Durability::Full, on the disk). TreeStore
// keeps the table in an SQLite file served by this process alone; PostgresStore keeps it in a
// PostgreSQL database that several servers may share.
class TableStore {
public:
    // Told about every batch of writes, on the thread that commits it, and about writes
    // committed by other servers of the same database.
    struct Observer {
        // Before the batch runs: the locations its writes may change, each with its ancestors
        // and descendants. For another server's writes, and while the store cannot learn of
        // them (the root then), before they may be seen.
        std::function<void(const std::vector<DatabasePath>&)> writesStarting;
        // After the batch is committed or rolled back, before any of its writes is answered.
        std::function<void(const std::vector<DatabasePath>&)> writesFinished;
        // Just before the commit, with the number of writes it holds.
        std::function<void(size_t writes)> committing;
    };

    using Work = std::function<Engine::Result<void>(TreeConnection&)>;
    using Done = std::function<void(Engine::Result<void>)>;

    // Opens the table named by `database` (see DatabaseName): a postgresql:// connection URI,
    // or the name of an SQLite file, created with its folders when missing. `readers` is the
    // number of threads that may read at the same time.
    static Engine::Result<std::unique_ptr<TableStore>> Open(const std::string& database, Durability durability, int readers, Observer observer = {});

    virtual ~TableStore() = default;

    // Runs `work` on a consistent snapshot of the tree.
    virtual Engine::Result<void> Read(const Work& work) = 0;
    // Queues `work`, which may change `location` and nothing outside it. `done` runs once the
    // write is committed or has failed. A `work` that changes nothing may still succeed.
    virtual void Submit(DatabasePath location, Work work, Done done) = 0;
    // Submit() and wait for the outcome.
    Engine::Result<void> Write(DatabasePath location, const Work& work);
    // Commits `work` on the calling thread and returns its outcome when no commit is under way
    // or waiting; none otherwise, and nothing is done. A store whose commits take several round
    // trips to another machine has none.
    virtual std::optional<Engine::Result<void>> WriteNow(const DatabasePath& location, const Work& work);
    // Whether WriteNow() would commit at once if called now, for a caller that has work to do
    // before it can call it.
    virtual bool MayWriteNow() { return false; }
    // Keeps an index of the values of `child` of every child of `location`, for ordered
    // queries; a store that keeps none answers them by scanning the location's rows.
    virtual Engine::Result<void> CreateIndex(const DatabasePath& location, const DatabasePath& child) = 0;
    // The transactions committed so far.
    virtual uint64_t Commits() const = 0;

    // Whether other servers may write to the same tree, so that a kept read answer may be used
    // only after CatchUp().
    virtual bool SharedWithOtherServers() const { return false; }
    // Returns once every write that another server committed before the call has been told to
    // the observer (writesStarting); fails when the store cannot tell.
    virtual Engine::Result<void> CatchUp() { return {}; }

    // A failure because the database cannot be reached (answered 503: try again later), as
    // opposed to one of the request or of the stored data.
    static Engine::Error Unavailable(std::string message);
    static bool IsUnavailable(const Engine::Error& error);

protected:
    TableStore() = default;
};

}
