#pragma once

namespace Engine {

// An exclusive lock per object, keyed by the object's address, held by a guard: while one
// thread holds the lock of an object, other threads that ask for it wait. The thread that holds
// it may take it again (nested), as a monitor allows. Locks of different objects are
// independent.
//
//     auto guard = ObjectLock::Acquire(&record);
class ObjectLock {
public:
    // Blocks until the calling thread holds the lock of `object`.
    [[nodiscard]] static ObjectLock Acquire(const void* object);
    // True when some thread holds the lock of `object` now.
    static bool IsHeld(const void* object);

    ObjectLock(ObjectLock&& other) noexcept;
    ObjectLock& operator=(ObjectLock&& other) noexcept;
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;
    // Releases the lock (once for each nested Acquire).
    ~ObjectLock();
    void Release();

private:
    explicit ObjectLock(const void* object)
        : object(object) { }
    const void* object = nullptr;
};

}
