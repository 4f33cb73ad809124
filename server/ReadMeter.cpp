#include "server/ReadMeter.h"

#include "server/MemoryBudget.h"

namespace Server {

ReadMeter::ReadMeter(std::shared_ptr<MemoryBudget> budget)
    : budget(std::move(budget))
{
}

ReadMeter::~ReadMeter()
{
    if (budget)
        budget->Release(reserved);
}

Engine::Result<void> ReadMeter::Finish(size_t textBytes)
{
    if (textBytes > textCounted)
        KELVARA_TRY_VOID(Add(0, textBytes - textCounted));
    if (budget && counted > budget->Limit())
        return Reserve();
    return {};
}

std::shared_ptr<MemoryReservation> ReadMeter::Take()
{
    if (!budget || reserved == 0)
        return nullptr;
    auto reservation = std::make_shared<MemoryReservation>(budget, reserved);
    reserved = 0;
    return reservation;
}

Engine::Result<void> ReadMeter::Reserve()
{
    if (!budget)
        return {};
    if (counted > budget->Limit()) {
        refusal = Refusal::TooLarge;
        return Engine::MakeError("the answer takes more memory than the server holds for requests");
    }
    // What was counted since the last step is reserved as a whole, so a read touches the budget
    // once a step however its rows come.
    size_t step = counted - reserved;
    if (!budget->TryReserve(step)) {
        refusal = Refusal::Busy;
        return Engine::MakeError("the answer does not fit beside the other requests' memory");
    }
    reserved += step;
    return {};
}

}
