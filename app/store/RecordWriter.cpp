#include "app/store/RecordWriter.h"

#include "app/store/RecordFile.h"
#include "engine/core/Log.h"
#include "engine/services/ObjectLock.h"
#include "engine/services/ThreadPool.h"

#include <mutex>
#include <optional>
#include <unordered_map>

namespace Controller::Save {

struct RecordWriter::Request {
    bool remove = false;
    std::vector<std::uint8_t> bytes;
};

namespace {

struct Slot {
    std::filesystem::path file;
    // The newest request that no worker has taken yet.
    std::optional<RecordWriter::Request> latest;
    // A worker is carrying out a request for this file; it takes `latest` when it is done.
    bool busy = false;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, Slot> slots;
};

Table& TheTable()
{
    // Never destroyed: workers may still be writing while the process runs its static
    // destructors, and outstanding writes are not waited for at exit.
    static Table* table = new Table;
    return *table;
}

}

void RecordWriter::Write(const void* record, std::filesystem::path file, std::vector<std::uint8_t> bytes)
{
    Queue(record, std::move(file), Request { false, std::move(bytes) });
}

void RecordWriter::Remove(std::filesystem::path file)
{
    Queue(nullptr, std::move(file), Request { true, {} });
}

std::size_t RecordWriter::PendingFiles()
{
    auto& table = TheTable();
    std::lock_guard lock(table.mutex);
    return table.slots.size();
}

void RecordWriter::Queue(const void* record, std::filesystem::path file, Request request)
{
    std::string key = file.string();
    {
        auto& table = TheTable();
        std::lock_guard lock(table.mutex);
        Slot& slot = table.slots[key];
        slot.file = std::move(file);
        slot.latest = std::move(request);
    }
    Engine::ThreadPool::Shared().Run([record, key] { return Drain(record, key); },
        [](std::vector<std::string> failures) {
            for (auto& failure : failures)
                Engine::Log::Error(failure);
        });
}

std::vector<std::string> RecordWriter::Drain(const void* record, const std::string& key)
{
    std::vector<std::string> failures;
    auto& table = TheTable();
    std::unique_lock lock(table.mutex);
    auto found = table.slots.find(key);
    // Another worker is on this file (it will take the newest request when it is done), or the
    // request was already carried out by the job of an earlier one.
    if (found == table.slots.end() || found->second.busy)
        return failures;
    Slot& slot = found->second;
    slot.busy = true;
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
            if (record)
                recordLock.emplace(Engine::ObjectLock::Acquire(record));
            done = RecordFile::WriteAtomically(file, request.bytes);
        }
        if (!done)
            failures.push_back(done.GetError().message);
        lock.lock();
    }
    // unordered_map keeps references to its elements valid while others are added.
    table.slots.erase(key);
    return failures;
}

}
