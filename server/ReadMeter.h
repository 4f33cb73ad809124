#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <memory>

namespace Server {

class MemoryBudget;
class MemoryReservation;

// Holds one read's answer to the server's MemoryBudget while the answer is built: the store
// counts the tree it builds (and the text that will be rendered from it) as it goes, and the
// meter reserves what was counted each STEP_BYTES, so that a read of a few records touches the
// budget not at all. When a step does not fit beside what others hold, or the answer alone
// would take more than the whole budget, counting fails and the read stops; Refusal() tells
// which. Used by one thread at a time.
class ReadMeter {
public:
    // A read holds at most this much that it has not reserved.
    static constexpr size_t STEP_BYTES = 1024 * 1024;

    enum class Refusal { None,
        Busy,
        TooLarge };

    // Without a budget nothing is reserved and counting never fails.
    explicit ReadMeter(std::shared_ptr<MemoryBudget> budget);
    // Gives back what was reserved and not taken.
    ~ReadMeter();
    ReadMeter(const ReadMeter&) = delete;
    ReadMeter& operator=(const ReadMeter&) = delete;

    // Counts `treeBytes` more of the tree being built and `textBytes` more of its rendered text.
    Engine::Result<void> Add(size_t treeBytes, size_t textBytes = 0)
    {
        counted += treeBytes + textBytes;
        textCounted += textBytes;
        if (counted - reserved < STEP_BYTES)
            return {};
        return Reserve();
    }
    // Once the answer is rendered: counts its text where it is longer than was counted for it,
    // and refuses an answer larger than the whole budget that never reached a step.
    Engine::Result<void> Finish(size_t textBytes);

    Refusal Refused() const { return refusal; }
    size_t Counted() const { return counted; }
    // What was reserved, to be kept until the answer has been sent (none when nothing was);
    // the meter gives it up.
    std::shared_ptr<MemoryReservation> Take();

private:
    Engine::Result<void> Reserve();

    std::shared_ptr<MemoryBudget> budget;
    size_t counted = 0;
    size_t textCounted = 0;
    size_t reserved = 0;
    Refusal refusal = Refusal::None;
};

}
