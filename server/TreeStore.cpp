#include "server/TreeStore.h"

#include "server/ChildIndex.h"
#include "server/FileLock.h"
#include "server/SqliteTreeConnection.h"


#include <filesystem>

namespace Server {

namespace {

// Writes in one transaction at most, so that a flood of writes still reaches the disk in
// steps and the first ones are answered early.
constexpr size_t MAX_BATCH = 1024;
// How long a start waits for a server that was just stopped or killed to let go of the file.
constexpr int LOCK_PATIENCE_MS = 1000;

// Turns a std::exception thrown by the work into an ordinary error. Escaping, it would end the
// process on the committing thread, and in Read it would skip Release and lose the pool a
// connection.
Engine::Result<void> RunGuarded(const TreeStore::Work& work, TreeConnection& connection)
{
    try {
        return work(connection);
    } catch (const std::exception& exception) {
        return Engine::MakeError(std::string("storage failure: ") + exception.what());
    }
}

}

Engine::Result<std::unique_ptr<TreeStore>> TreeStore::Open(const std::string& file, Durability durability, int readers, Observer observer)
{
    std::filesystem::path parent = std::filesystem::path(file).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error)
            return Engine::MakeError("cannot create " + parent.string() + ": " + error.message());
    }
    std::unique_ptr<TreeStore> store(new TreeStore());
    // The read answers this process keeps are right only while no other process writes.
    store->fileLock = KELVARA_TRY(FileLock::Acquire(file, LOCK_PATIENCE_MS));
    store->observer = std::move(observer);
    for (int i = 0; i < std::max(readers, 1); ++i) {
        auto connection = KELVARA_TRY(SqliteTreeConnection::Open(file, durability));
        store->readers.Add(std::move(connection));
    }
    store->writer = KELVARA_TRY(SqliteTreeConnection::Open(file, durability));
    store->pending = std::make_unique<CommitQueue>([raw = store.get()](CommitQueue::Batch& batch) { raw->CommitBatch(batch); }, MAX_BATCH);
    return store;
}

TreeStore::~TreeStore()
{
    // Commits what waits while the connections are still open.
    pending.reset();
}

Engine::Result<void> TreeStore::Read(const Work& work)
{
    SqliteTreeConnection& connection = readers.Acquire();
    Engine::Result<void> result = connection.Begin(false);
    if (result)
        result = RunGuarded(work, connection);
    if (result)
        result = connection.Commit();
    connection.Rollback();
    readers.Release(connection);
    return result;
}

void TreeStore::Submit(DatabasePath location, Work work, Done done)
{
    pending->Submit({ std::move(location), std::move(work), std::move(done) });
}

std::optional<Engine::Result<void>> TreeStore::WriteNow(const DatabasePath& location, const Work& work)
{
    std::optional<Engine::Result<void>> outcome;
    if (!pending->TryRun({ location, work, [&outcome](Engine::Result<void> result) { outcome = std::move(result); } }))
        return std::nullopt;
    return outcome;
}

Engine::Result<void> TreeStore::CreateIndex(const DatabasePath& location, const DatabasePath& child)
{
    return Write(location, [this, &location, &child](TreeConnection&) { return ChildIndex::Create(*writer, location, child); });
}

void TreeStore::CommitBatch(std::vector<CommitQueue::PendingWrite>& batch)
{
    std::vector<DatabasePath> locations;
    locations.reserve(batch.size());
    for (const auto& write : batch)
        locations.push_back(write.location);
    if (observer.writesStarting)
        observer.writesStarting(locations);

    std::vector<Engine::Result<void>> results(batch.size());
    Engine::Result<void> begun = writer->Begin(true);
    bool shared = batch.size() > 1;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (!begun) {
            results[i] = begun.GetError();
            continue;
        }
        Engine::Result<void> result = shared ? writer->Savepoint() : Engine::Result<void>();
        if (result)
            result = RunGuarded(batch[i].work, *writer);
        if (result && shared)
            result = writer->ReleaseSavepoint();
        if (result) {
            results[i] = std::move(result);
            continue;
        }
        results[i] = result.GetError();
        if (!shared) {
            writer->Rollback();
            begun = result.GetError();
            continue;
        }
        if (writer->InTransaction() && writer->RollbackToSavepoint() && writer->ReleaseSavepoint())
            continue;
        // Some failures (a full disk, an I/O error) end the whole transaction: the writes
        // before this one are gone with it, and the rest start a new one.
        writer->Rollback();
        for (size_t j = 0; j < i; ++j) {
            if (results[j])
                results[j] = Engine::MakeError("the transaction was rolled back: " + result.GetError().message);
        }
        begun = writer->Begin(true);
    }
    Engine::Result<void> committed;
    if (begun) {
        if (observer.committing)
            observer.committing(batch.size());
        committed = writer->Commit();
        if (committed)
            ++commits;
    }
    writer->Rollback();

    if (observer.writesFinished)
        observer.writesFinished(locations);
    CommitQueue::Answer(batch, results, committed);
}

}
