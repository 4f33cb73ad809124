#include "app/store/RecordWriter.h"

#include "app/store/RecordFile.h"
#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/ObjectLock.h"
#include "engine/services/ThreadPool.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace Controller::Save {

struct RecordWriter::Request {
    bool remove = false;
    // The object the bytes were taken from; its ObjectLock is held while they are written.
    const void* record = nullptr;
    std::vector<std::uint8_t> bytes;
};

namespace {

struct Slot {
    std::filesystem::path file;
    // The newest request that no worker has taken yet. A slot exists from its first request
    // until the one job queued for it has carried out the last; requests made meanwhile only
    // replace this, so saving one record many times in a frame queues one job.
    std::optional<RecordWriter::Request> latest;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, Slot> slots;
};

Table& TheTable()
{
    // Never destroyed, like the shared thread pool whose workers use it. Queued writes are waited
    // for at exit (main lets the pool go idle before it returns); the table is left alive only so
    // that no worker can ever meet it destroyed.
    static Table* table = new Table;
    return *table;
}

}

void RecordWriter::Write(const void* record, std::filesystem::path file, std::vector<std::uint8_t> bytes)
{
    Queue(std::move(file), Request { false, record, std::move(bytes) });
}

void RecordWriter::Remove(std::filesystem::path file)
{
    Queue(std::move(file), Request { true, nullptr, {} });
}

std::size_t RecordWriter::PendingFiles()
{
    auto& table = TheTable();
    std::lock_guard lock(table.mutex);
    return table.slots.size();
}

void RecordWriter::Queue(std::filesystem::path file, Request request)
{
    std::string key = file.string();
    bool first = false;
    {
        auto& table = TheTable();
        std::lock_guard lock(table.mutex);
        auto [found, inserted] = table.slots.try_emplace(key);
        found->second.file = std::move(file);
        found->second.latest = std::move(request);
        first = inserted;
    }
    if (!first)
        return;
    Engine::ThreadPool::Shared().Run([key] { return Drain(key); },
        [](std::vector<std::string> failures) {
            for (auto& failure : failures)
                Engine::Log::Error(failure);
        });
}

std::vector<std::string> RecordWriter::Drain(const std::string& key)
{
    std::vector<std::string> failures;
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
        std::filesystem::path file = slot.file;
        lock.unlock();
        Engine::Result<void> done;
        if (request.remove) {
            done = RecordFile::Remove(file);
        } else {
            std::optional<Engine::ObjectLock> recordLock;
            if (request.record)
                recordLock.emplace(Engine::ObjectLock::Acquire(request.record));
            done = Engine::AtomicFile::Write(file, request.bytes);
        }
        if (!done)
            failures.push_back(done.GetError().message);
        lock.lock();
    }
    table.slots.erase(key);
    return failures;
}

}
