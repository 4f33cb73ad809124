/*
 * Keeps one monitor per locked address in a shared table, so the object itself stores nothing.
 * Acquire finds or creates the entry, waits until no other thread holds it and returns a guard;
 * Release undoes one level and erases the entry once nobody holds or awaits it. The table's mutex
 * guards every monitor field.
 */
#include "engine/services/ObjectLock.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace Engine {

namespace {

struct Monitor {
    std::thread::id owner;
    int depth = 0;
    int waiting = 0;
    std::condition_variable released;
};

struct LockTable {
    std::mutex mutex;
    // Entries exist only while an object is held or awaited, so the table stays small.
    std::unordered_map<const void*, Monitor> monitors;
};

LockTable& Table()
{
    static LockTable table;
    return table;
}

}

ObjectLock ObjectLock::Acquire(const void* object)
{
    auto& table = Table();
    std::unique_lock lock(table.mutex);
    Monitor& monitor = table.monitors[object];
    auto self = std::this_thread::get_id();
    if (monitor.depth > 0 && monitor.owner != self) {
        ++monitor.waiting;
        // Waiting gives up the table mutex, so other objects stay lockable. The reference survives
        // rehashing, and the raised `waiting` count keeps Release from erasing the entry.
        monitor.released.wait(lock, [&] { return monitor.depth == 0; });
        --monitor.waiting;
    }
    monitor.owner = self;
    ++monitor.depth;
    return ObjectLock(object);
}

bool ObjectLock::IsHeld(const void* object)
{
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto found = table.monitors.find(object);
    // An entry can remain at depth 0 until a woken waiter takes it, so its presence alone proves
    // nothing.
    return found != table.monitors.end() && found->second.depth > 0;
}

ObjectLock::ObjectLock(ObjectLock&& other) noexcept
    : object(other.object) { other.object = nullptr; }

ObjectLock& ObjectLock::operator=(ObjectLock&& other) noexcept
{
    if (this != &other) {
        Release();
        object = other.object;
        other.object = nullptr;
    }
    return *this;
}

ObjectLock::~ObjectLock() { Release(); }

void ObjectLock::Release()
{
    if (!object)
        return;
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    auto found = table.monitors.find(object);
    object = nullptr;
    if (found == table.monitors.end())
        return;
    Monitor& monitor = found->second;
    // Two nested Acquires give depth 2; the first Release leaves 1 and the object stays locked.
    if (--monitor.depth > 0)
        return;
    monitor.owner = {};
    if (monitor.waiting == 0)
        table.monitors.erase(found);
    else
        monitor.released.notify_one();
}

}
