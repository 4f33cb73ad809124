#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace Server {

// The bytes that requests may hold at one time in one server: bodies being received or handled
// and the trees parsed from them. A reservation that does not fit is refused, so that the server
// answers 503 (or 413, when it could never fit) instead of growing. Memory goes back to the
// system when a large reservation (a large write's trees) is given back and when the last
// reservation of a busy spell is, so that a server that took a burst of large writes does not
// keep their size once they are done.
class MemoryBudget {
public:
    // Smaller reservations, and spells that held less, give nothing back by themselves: there
    // would be little to return for the time a trim takes.
    static constexpr size_t TRIM_AFTER_BYTES = 16 * 1024 * 1024;

    explicit MemoryBudget(size_t limitBytes)
        : limit(limitBytes) { }
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    // Sets up the process's allocator for a server that takes large requests: blocks of 1 MiB
    // or more are always mapped on their own (glibc otherwise raises that threshold after the
    // first large block is freed and serves later ones from its heaps, where they stay), so
    // that large bodies and answers go back to the system as soon as they are freed. Call at
    // the start of main; it changes the allocator of the whole process.
    static void SetUpProcessAllocator();

    size_t Limit() const { return limit; }
    size_t InUse() const { return inUse.load(); }
    // Takes `bytes` when they fit beside what is held; otherwise takes nothing and says false.
    bool TryReserve(size_t bytes);
    void Release(size_t bytes);

private:
    void Trim();

    size_t limit;
    std::atomic<size_t> inUse { 0 };
    // The most held at once since memory was last handed back.
    std::atomic<size_t> peak { 0 };
    // Trims asked for; the one that asked first trims until no more came meanwhile.
    std::atomic<int> trimRequests { 0 };
};

// Bytes taken from a budget, given back when the reservation is destroyed.
class MemoryReservation {
public:
    MemoryReservation() = default;
    MemoryReservation(std::shared_ptr<MemoryBudget> budget, size_t bytes)
        : budget(std::move(budget)), bytes(bytes) { }
    ~MemoryReservation()
    {
        if (budget)
            budget->Release(bytes);
    }
    MemoryReservation(const MemoryReservation&) = delete;
    MemoryReservation& operator=(const MemoryReservation&) = delete;

private:
    std::shared_ptr<MemoryBudget> budget;
    size_t bytes = 0;
};

}
