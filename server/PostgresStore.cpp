/*
 * Serves reads from a pool, commits writes in batches through one writer, and follows other
 * servers' commits on a separate listening connection. A submitted write reaches CommitBatch
 * through the queue; there the batch is locked, run, announced and committed between the
 * observer's start and finish calls. ListenLoop alone uses the listener once Open has started it:
 * it hands payloads to Announce and settles the callers waiting in CatchUp through counters
 * guarded by catchUpMutex. A lost listener leaves a start for the root open until listening
 * resumes or the store closes.
 */
#include "server/PostgresStore.h"

#include "server/PostgresChildIndex.h"
#include "server/PostgresTreeConnection.h"

#include "engine/core/ThreadName.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>

namespace Server {

namespace {

// As in TreeStore: a flood of writes still reaches the disk in steps.
constexpr size_t MAX_BATCH = 1024;
// Calls in one SELECT stay well below PostgreSQL's 1,664 columns of a row.
constexpr size_t CALLS_PER_STATEMENT = 500;
// A notification's payload must stay below 8,000 bytes.
constexpr size_t MAX_PAYLOAD = 7000;
// LISTEN takes this name unquoted and PostgreSQL folds it to lower case, while pg_notify takes it
// as a string and does not. With an upper-case letter the two would mean different channels.
constexpr const char* CHANNEL = "kelvara_tree";
constexpr auto LISTEN_POLL = std::chrono::milliseconds(100);

// A work that throws becomes an ordinary error, so the callers still reach their rollback, the
// release of the reader and the answers to the rest of the batch.
Engine::Result<void> RunGuarded(const TableStore::Work& work, TreeConnection& connection)
{
    try {
        return work(connection);
    } catch (const std::exception& exception) {
        return Engine::MakeError(std::string("storage failure: ") + exception.what());
    }
}

// The advisory lock key of a location: 64-bit FNV-1a of its stored path, the same in every
// server build.
int64_t LockKey(const std::string& encoded)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : encoded) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // The advisory lock functions take a signed bigint, so hashes from 2^63 up become negative
    // keys. Two locations with the same hash merely wait for each other.
    return int64_t(hash);
}

std::string RandomId()
{
    std::random_device device;
    std::mt19937_64 generator((uint64_t(device()) << 32) ^ device());
    // Sixteen hex digits and the final NUL. The id holds no newline, which is what ends it in a
    // notification's payload.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

Engine::Error Relabel(const Engine::Error& cause, const std::string& message)
{
    return TableStore::IsUnavailable(cause) ? TableStore::Unavailable(message) : Engine::MakeError(message);
}

}

Engine::Result<std::unique_ptr<PostgresStore>> PostgresStore::Open(const std::string& uri, Durability durability, int readers, Observer observer)
{
    std::unique_ptr<PostgresStore> store(new PostgresStore());
    store->uri = uri;
    store->durability = durability;
    store->observer = std::move(observer);
    store->serverId = RandomId();
    for (int i = 0; i < std::max(readers, 1); ++i) {
        auto connection = KELVARA_TRY(PostgresTreeConnection::Open(uri, durability));
        store->readers.Add(std::move(connection));
    }
    store->writer = KELVARA_TRY(PostgresTreeConnection::Open(uri, durability));
    // Listening starts before the first read, so that no write of another server made after
    // it goes unnoticed.
    store->listener = KELVARA_TRY(PostgresTreeConnection::Open(uri, durability));
    KELVARA_TRY_VOID(store->listener->Execute(std::string("LISTEN ") + CHANNEL));
    store->listeningNow = true;
    store->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (store->wakeFd < 0)
        return Engine::MakeError("cannot make an event descriptor");
    store->pending = std::make_unique<CommitQueue>([raw = store.get()](CommitQueue::Batch& batch) { raw->CommitBatch(batch); }, MAX_BATCH);
    store->listening = std::thread([raw = store.get()] {
        Engine::SetThreadName("store-listen");
        raw->ListenLoop();
    });
    return store;
}

PostgresStore::~PostgresStore()
{
    // The queue goes first, while the writer and the observer are still there for its last
    // batches. After an Open that failed early, the thread is not joinable and wakeFd is -1, hence
    // the checks below.
    pending.reset();
    stopListening = true;
    if (listening.joinable())
        listening.join();
    if (wakeFd >= 0)
        close(wakeFd);
}

Engine::Result<void> PostgresStore::CatchUp()
{
    std::unique_lock lock(catchUpMutex);
    if (!listeningNow)
        return TableStore::Unavailable("not listening to the other servers' writes");
    // Each caller takes a number, and one query settles all numbers up to the one ListenLoop read
    // before it. With catchUpsWanted at 7, a caller gets 8 and waits until the done or the failed
    // counter reaches 8.
    uint64_t mine = ++catchUpsWanted;
    uint64_t one = 1;
    if (write(wakeFd, &one, sizeof one) < 0) {
        // The counter is full: the listening thread has been woken already.
    }
    caughtUp.wait(lock, [&] { return catchUpsDone >= mine || catchUpsFailed >= mine; });
    if (catchUpsDone >= mine)
        return {};
    return TableStore::Unavailable("not listening to the other servers' writes");
}

Engine::Result<void> PostgresStore::Read(const Work& work)
{
    PostgresTreeConnection& connection = readers.Acquire();
    Engine::Result<void> result = connection.Ready();
    // Repeatable read gives all statements of one work the same snapshot, so a work that scans
    // several times cannot mix two states of the tree.
    if (result)
        result = connection.Execute("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    if (result)
        result = RunGuarded(work, connection);
    if (result)
        result = connection.Execute("COMMIT");
    // After a successful COMMIT this does nothing; after an error it ends the open transaction, so
    // that the next borrower of the connection does not inherit it.
    connection.Rollback();
    readers.Release(connection);
    return result;
}

void PostgresStore::Submit(DatabasePath location, Work work, Done done)
{
    pending->Submit({ std::move(location), std::move(work), std::move(done) });
}

Engine::Result<void> PostgresStore::CreateIndex(const DatabasePath& location, const DatabasePath& child)
{
    // Built outside the commit queue on a connection of its own, so that this server's writes
    // and the other servers' go on while it is built.
    auto connection = KELVARA_TRY(PostgresTreeConnection::Open(uri, durability));
    return PostgresChildIndex::Create(*connection, location, child);
}

Engine::Result<void> PostgresStore::Lock(const CommitQueue::Batch& batch)
{
    // Exclusive wins where one location is both written and the ancestor of another write.
    std::map<int64_t, bool> keys;
    // For a/b/c this takes shared locks on the root, a and a/b, and an exclusive one on a/b/c.
    // emplace leaves an existing entry alone, so an exclusive key is not weakened, while the
    // assignment after the inner loop turns a shared one exclusive.
    for (const auto& write : batch) {
        std::string ancestor;
        const auto& path = write.location.Keys();
        for (size_t i = 0; i < path.size(); ++i) {
            keys.emplace(LockKey(ancestor), false);
            if (i > 0)
                ancestor += '/';
            ancestor += path[i];
        }
        keys[LockKey(write.location.Encoded())] = true;
    }
    // Every server takes its locks in the order of their keys, so no two wait for each other.
    std::string sql;
    size_t calls = 0;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        sql += (calls == 0 ? "SELECT " : ", ") + std::string(it->second ? "pg_advisory_xact_lock(" : "pg_advisory_xact_lock_shared(") + std::to_string(it->first) + ")";
        // 1,200 keys go out as statements of 500, 500 and 200 calls. The locks end with the
        // transaction, so one begun after a rollback has to call Lock again.
        if (++calls == CALLS_PER_STATEMENT || std::next(it) == keys.end()) {
            KELVARA_TRY_VOID(writer->Execute(sql));
            sql.clear();
            calls = 0;
        }
    }
    return {};
}

Engine::Result<void> PostgresStore::Notify(const CommitQueue::Batch& batch)
{
    // A payload is the server's id, then a newline and a path for each location. The notification
    // is part of the transaction: PostgreSQL delivers it only once the commit has succeeded.
    std::vector<std::string> payloads;
    std::string payload;
    std::map<std::string, bool> seen;
    for (const auto& write : batch) {
        std::string encoded = write.location.Encoded();
        if (!seen.emplace(encoded, true).second)
            continue;
        if (!payload.empty() && payload.size() + encoded.size() + 1 > MAX_PAYLOAD) {
            payloads.push_back(std::move(payload));
            payload.clear();
        }
        // A location too long for one payload is announced as the root: everything changed.
        if (payload.empty())
            payload = serverId;
        payload += '\n';
        // With an id of 16 characters, a path of up to 6,983 bytes fits (16 + 1 + 6,983 = 7,000);
        // a longer one leaves an empty entry.
        payload += serverId.size() + 1 + encoded.size() > MAX_PAYLOAD ? std::string() : encoded;
    }
    if (!payload.empty())
        payloads.push_back(std::move(payload));
    std::string sql;
    for (size_t i = 0; i < payloads.size(); ++i)
        sql += (i ? ", " : "SELECT ") + std::string("pg_notify('") + CHANNEL + "', $" + std::to_string(i + 1) + ")";
    return payloads.empty() ? Engine::Result<void>() : writer->Execute(sql, payloads);
}

void PostgresStore::CommitBatch(CommitQueue::Batch& batch)
{
    std::vector<DatabasePath> locations;
    locations.reserve(batch.size());
    for (const auto& write : batch)
        locations.push_back(write.location);
    if (observer.writesStarting)
        observer.writesStarting(locations);

    auto begin = [this, &batch]() -> Engine::Result<void> {
        KELVARA_TRY_VOID(writer->Ready());
        KELVARA_TRY_VOID(writer->Execute("BEGIN"));
        return Lock(batch);
    };
    std::vector<Engine::Result<void>> results(batch.size());
    Engine::Result<void> begun = begin();
    bool shared = batch.size() > 1;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (!begun) {
            results[i] = begun.GetError();
            continue;
        }
        // A failed statement puts the whole PostgreSQL transaction in error; the savepoint
        // confines that to one write. If the second of three writes fails, the first and third can
        // still commit. A batch of one has nothing else to protect and skips the extra statements.
        Engine::Result<void> result = shared ? writer->Execute("SAVEPOINT write") : Engine::Result<void>();
        if (result)
            result = RunGuarded(batch[i].work, *writer);
        // RELEASE fails in a transaction in error, so a work that reports success after a failed
        // statement is still caught here.
        if (result && shared)
            result = writer->Execute("RELEASE write");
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
        if (!writer->Broken() && writer->Execute("ROLLBACK TO write") && writer->Execute("RELEASE write"))
            continue;
        // The connection is lost, or the transaction cannot go on: the writes before this one
        // are gone with it, and the rest start a new one.
        writer->Rollback();
        // The successes up to here all belong to the lost transaction and turn into errors; writes
        // that had failed on their own keep their first message.
        for (size_t j = 0; j < i; ++j) {
            if (results[j])
                results[j] = Relabel(result.GetError(), "the transaction was rolled back: " + result.GetError().message);
        }
        begun = begin();
    }
    Engine::Result<void> committed;
    if (begun) {
        committed = Notify(batch);
        if (committed && observer.committing)
            observer.committing(batch.size());
        // A transaction in error would end in a rollback that COMMIT reports as done.
        if (committed && writer->InFailedTransaction())
            committed = Engine::MakeError("cannot commit: the transaction failed");
        if (committed)
            committed = writer->Execute("COMMIT");
        if (committed)
            ++commits;
    }
    writer->Rollback();

    // Runs after a failed commit too, so that the start above gets its finish, and before the
    // callers get their answers.
    if (observer.writesFinished)
        observer.writesFinished(locations);
    CommitQueue::Answer(batch, results, committed);
}

void PostgresStore::Announce(const std::vector<std::string>& payloads)
{
    for (const auto& payload : payloads) {
        size_t newline = payload.find('\n');
        if (newline == std::string::npos || payload.compare(0, newline, serverId) == 0)
            continue;
        std::vector<DatabasePath> changed;
        size_t start = newline + 1;
        // The <= admits an empty last entry: a payload that ends in a newline has start equal to
        // its size and yields one empty path. A path that cannot be read counts as the root.
        while (start <= payload.size()) {
            size_t end = payload.find('\n', start);
            std::string_view encoded = std::string_view(payload).substr(start, end == std::string::npos ? std::string::npos : end - start);
            auto path = DatabasePath::FromRelative(encoded);
            changed.push_back(path ? std::move(path.Value()) : DatabasePath());
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        if (observer.writesStarting)
            observer.writesStarting(changed);
        if (observer.writesFinished)
            observer.writesFinished(changed);
    }
}

void PostgresStore::ListenLoop()
{
    const std::vector<DatabasePath> everything { DatabasePath() };
    auto settle = [this](uint64_t target, bool done) {
        {
            std::lock_guard lock(catchUpMutex);
            if (done)
                catchUpsDone = std::max(catchUpsDone, target);
            else
                catchUpsFailed = std::max(catchUpsFailed, target);
        }
        caughtUp.notify_all();
    };
    // Every catch-up asked for so far fails, and later ones fail at once.
    auto stopCatchingUp = [this] {
        {
            std::lock_guard lock(catchUpMutex);
            listeningNow = false;
            catchUpsFailed = catchUpsWanted;
        }
        caughtUp.notify_all();
    };
    while (!stopListening) {
        if (!listeningNow) {
            // Writes made while nobody listened are unknown: everything kept was dropped when the
            // connection went, and nothing is kept until it listens again.
            if (listener->Ready() && listener->Execute(std::string("LISTEN ") + CHANNEL)) {
                {
                    std::lock_guard lock(catchUpMutex);
                    listeningNow = true;
                }
                if (observer.writesFinished)
                    observer.writesFinished(everything);
            } else {
                std::this_thread::sleep_for(LISTEN_POLL);
            }
            continue;
        }
        pollfd waiting[] = { { listener->Socket(), POLLIN, 0 }, { wakeFd, POLLIN, 0 } };
        poll(waiting, 2, int(LISTEN_POLL.count()));
        uint64_t woken;
        if (read(wakeFd, &woken, sizeof woken) < 0) {
            // Nobody asked for a catch-up.
        }
        uint64_t target;
        {
            // The descriptor is emptied before the counter is read. CatchUp counts first and wakes
            // second, so a request that comes too late for this target leaves the descriptor set
            // for the next pass.
            std::lock_guard lock(catchUpMutex);
            target = catchUpsWanted;
        }
        bool alive = true;
        bool caught = target > catchUpsDone && target > catchUpsFailed;
        // Notifications committed earlier arrive ahead of this query's answer, and Announce runs
        // before settle, so the observer knows of those writes when CatchUp returns.
        if (caught)
            alive = bool(listener->Execute("SELECT 1"));
        auto payloads = listener->TakeNotifications();
        if (payloads)
            Announce(*payloads);
        // The observer learns that the root is in doubt before the waiting callers are let go with
        // their failure.
        if (!payloads || !alive) {
            if (observer.writesStarting)
                observer.writesStarting(everything);
            stopCatchingUp();
            continue;
        }
        if (caught)
            settle(target, true);
    }
    // Saved before stopCatchingUp clears the flag: a start for the root is still open only if the
    // listener was lost at this point.
    bool wasListening = listeningNow;
    stopCatchingUp();
    if (!wasListening && observer.writesFinished)
        observer.writesFinished(everything);
}

}
