#include "server/MemoryBudget.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Server {

void MemoryBudget::SetUpProcessAllocator()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

bool MemoryBudget::TryReserve(size_t bytes)
{
    if (bytes == 0)
        return true;
    size_t current = inUse.load();
    do {
        if (bytes > limit - std::min(current, limit))
            return false;
    } while (!inUse.compare_exchange_weak(current, current + bytes));
    size_t held = current + bytes;
    size_t highest = peak.load();
    while (held > highest && !peak.compare_exchange_weak(highest, held)) { }
    return true;
}

void MemoryBudget::Release(size_t bytes)
{
    if (bytes == 0)
        return;
    bool spellOver = inUse.fetch_sub(bytes) == bytes && peak.load() >= TRIM_AFTER_BYTES && peak.exchange(0) >= TRIM_AFTER_BYTES;
    if (bytes >= TRIM_AFTER_BYTES || spellOver)
        Trim();
}

// glibc returns freed memory to the system only from the top of each heap; the many small
// blocks of a large tree, freed, stay resident in the arena of the thread that parsed it, where
// other threads' trees cannot use them, until they are trimmed. One thread trims at a time; a
// request that comes meanwhile makes it trim once more.
void MemoryBudget::Trim()
{
    if (trimRequests.fetch_add(1) != 0)
        return;
    int served = 1;
    do {
#if defined(__GLIBC__)
        malloc_trim(0);
#endif
    } while (!trimRequests.compare_exchange_strong(served, 0));
}

}
