#include "app/store/RecordWriter.h"

#include "app/store/RecordFile.h"
#include "app/store/SaveController.h"
#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/ObjectLock.h"
#include "engine/services/ThreadPool.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace Controller::Save {

struct RecordWriter::Request {
    std::filesystem::path file;
    bool remove = false;
    // The object the bytes were taken from; its ObjectLock is held while they are written.
    const void* record = nullptr;
    std::vector<std::uint8_t> bytes;
    // The order of requests across all files: a request never replaces a newer one of its file.
    std::uint64_t sequence = 0;
    // Requests of other files that are carried out only once this one has been.
    std::vector<Request> then;
};

namespace {

using Request = RecordWriter::Request;

struct Slot {
    std::filesystem::path file;
    // The newest request that no worker has taken yet. A slot exists from its first request
    // until the one job queued for it has carried out the last; requests made meanwhile only
    // replace this, so saving one record many times in a frame queues one job.
    std::optional<Request> latest;
    // While a worker carries out a request of this file: the requests that wait for it.
    bool busy = false;
    std::vector<Request> afterBusy;
};

struct Table {
    std::mutex mutex;
    std::uint64_t sequence = 0;
    std::unordered_map<std::string, Slot> slots;
    // The sequence of the newest request made for each file. Kept for every file written, so
    // that a request that waited behind another is known to be outdated whenever it comes.
    std::unordered_map<std::string, std::uint64_t> newest;
    // The requests whose write failed, one per file, waiting to be made again.
    std::unordered_map<std::string, Request> failed;
};

Table& TheTable()
{
    // Never destroyed, like the shared thread pool whose workers use it. Queued writes are waited
    // for at exit (main lets the pool go idle before it returns); the table is left alive only so
    // that no worker can ever meet it destroyed.
    static Table* table = new Table;
    return *table;
}

std::string KeyOf(const std::filesystem::path& file) { return file.string(); }

// Numbers `request` and the requests that wait for it as made now, in that order.
void Sequence(Table& table, Request& request)
{
    request.sequence = ++table.sequence;
    table.newest[KeyOf(request.file)] = request.sequence;
    for (Request& next : request.then)
        Sequence(table, next);
}

// Puts `earlier` in front of `list`: those requests were made before the ones already there.
void Precede(std::vector<Request>& list, std::vector<Request> earlier)
{
    if (earlier.empty())
        return;
    for (Request& request : list)
        earlier.push_back(std::move(request));
    list = std::move(earlier);
}

// The requests that wait for the file of `key` to be written: behind its queued request, the one
// a worker is carrying out, or its failed one. Null when nothing of that file is pending.
std::vector<Request>* WaitingFor(Table& table, const std::string& key)
{
    if (auto slot = table.slots.find(key); slot != table.slots.end()) {
        if (slot->second.latest)
            return &slot->second.latest->then;
        if (slot->second.busy)
            return &slot->second.afterBusy;
    }
    if (auto failed = table.failed.find(key); failed != table.failed.end())
        return &failed->second.then;
    return nullptr;
}

// Puts `request` where a worker will carry it out, with the requests that wait for it. `start`
// collects the files whose slot is new and needs a job.
void Place(Table& table, Request request, std::vector<std::string>& start)
{
    std::string key = KeyOf(request.file);
    if (request.sequence < table.newest[key]) {
        // A newer request of the same file decides its content: what waited for this one waits
        // for that one, or goes now when nothing of the file is pending any more.
        if (std::vector<Request>* waiting = WaitingFor(table, key)) {
            Precede(*waiting, std::move(request.then));
            return;
        }
        for (Request& next : request.then)
            Place(table, std::move(next), start);
        return;
    }
    auto [found, inserted] = table.slots.try_emplace(key);
    Slot& slot = found->second;
    if (slot.latest)
        Precede(request.then, std::move(slot.latest->then));
    if (auto failed = table.failed.find(key); failed != table.failed.end()) {
        Precede(request.then, std::move(failed->second.then));
        table.failed.erase(failed);
    }
    slot.file = request.file;
    slot.latest = std::move(request);
    if (inserted)
        start.push_back(key);
}

// Queues every failed request again.
void PlaceFailed(Table& table, std::vector<std::string>& start)
{
    auto failed = std::move(table.failed);
    table.failed.clear();
    for (auto& [key, request] : failed)
        Place(table, std::move(request), start);
}

Engine::Result<void> CarryOut(const Request& request)
{
    if (request.remove)
        return RecordFile::Remove(request.file);
    // The copied bytes need no lock; it stays as the store's promise that no write of a record runs while its lock is held.
    std::optional<Engine::ObjectLock> recordLock;
    if (request.record)
        recordLock.emplace(Engine::ObjectLock::Acquire(request.record));
    return Engine::AtomicFile::Write(request.file, request.bytes);
}

}

void RecordWriter::Write(const void* record, std::filesystem::path file, std::vector<std::uint8_t> bytes)
{
    std::vector<Request> heads;
    heads.push_back(Request { std::move(file), false, record, std::move(bytes), 0, {} });
    Submit(std::move(heads));
}

void RecordWriter::WriteInOrder(std::vector<Change> changes)
{
    if (changes.empty())
        return;
    // The chain is built from its end: each change waits inside the one before it.
    std::optional<Request> chain;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        Request request { std::move(change->file), false, change->record, std::move(change->bytes), 0, {} };
        if (chain)
            request.then.push_back(std::move(*chain));
        chain = std::move(request);
    }
    std::vector<Request> heads;
    heads.push_back(std::move(*chain));
    Submit(std::move(heads));
}

void RecordWriter::Remove(std::filesystem::path file)
{
    std::vector<Request> heads;
    heads.push_back(Request { std::move(file), true, nullptr, {}, 0, {} });
    Submit(std::move(heads));
}

void RecordWriter::RetryFailed() { Submit({}); }

void RecordWriter::Submit(std::vector<Request> heads)
{
    std::vector<std::string> start;
    {
        auto& table = TheTable();
        std::lock_guard lock(table.mutex);
        for (Request& head : heads) {
            Sequence(table, head);
            Place(table, std::move(head), start);
        }
        // Every request is a new chance for what failed before: space may have been freed.
        PlaceFailed(table, start);
    }
    Start(start);
}

void RecordWriter::Start(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        Engine::ThreadPool::Shared().Run([key] { return Drain(key); },
            [](std::vector<WriteFailure> failures) {
                for (const WriteFailure& failure : failures) {
                    Engine::Log::Error(failure.message);
                    SaveController::OnWriteFailed.Invoke(failure);
                }
            });
    }
}

std::size_t RecordWriter::PendingFiles()
{
    auto& table = TheTable();
    std::lock_guard lock(table.mutex);
    return table.slots.size();
}

std::vector<std::filesystem::path> RecordWriter::FailedFiles()
{
    auto& table = TheTable();
    std::lock_guard lock(table.mutex);
    std::vector<std::filesystem::path> files;
    for (const auto& [key, request] : table.failed)
        files.push_back(request.file);
    return files;
}

void RecordWriter::ForgetFailedForTests()
{
    auto& table = TheTable();
    std::lock_guard lock(table.mutex);
    table.failed.clear();
}

std::vector<WriteFailure> RecordWriter::Drain(const std::string& key)
{
    std::vector<WriteFailure> failures;
    std::vector<std::string> start;
    auto& table = TheTable();
    std::unique_lock lock(table.mutex);
    auto found = table.slots.find(key);
    if (found == table.slots.end())
        return failures;
    // unordered_map keeps references to its elements valid while other threads add slots.
    Slot& slot = found->second;
    while (slot.latest) {
        Request request = std::move(*slot.latest);
        slot.latest.reset();
        slot.busy = true;
        slot.afterBusy = std::move(request.then);
        lock.unlock();
        Engine::Result<void> done = CarryOut(request);
        lock.lock();
        slot.busy = false;
        std::vector<Request> then = std::move(slot.afterBusy);
        slot.afterBusy.clear();
        if (done) {
            for (Request& next : then)
                Place(table, std::move(next), start);
            continue;
        }
        const std::string& message = done.GetError().message;
        failures.push_back(WriteFailure { request.file, WriteFailure::ReasonOf(message), message });
        // A newer request of the file, already waiting, writes it anyway; otherwise this one is
        // kept for the next chance. What waited for it keeps waiting either way.
        if (slot.latest) {
            Precede(slot.latest->then, std::move(then));
            continue;
        }
        request.then = std::move(then);
        table.failed.insert_or_assign(key, std::move(request));
    }
    table.slots.erase(found);
    lock.unlock();
    Start(start);
    return failures;
}

}
