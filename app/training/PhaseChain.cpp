/*
 * Moves a breathing page through its phases by finding the page's sectors by type and running,
 * pausing or resizing them. The order and the lengths come from two functions that keep no state.
 * No function here assigns `current`: the owner sets it, and until then Run falls back to the
 * inhale and Pause does nothing.
 */
#include "app/training/PhaseChain.h"

#include "app/core/TrainingData.h"
#include "engine/core/Log.h"

#include <cassert>
#include <string>

namespace Model {

using Core::SectorType;

void PhaseChain::RefuseMissingRecord(const char* where)
{
    // The negated literal is always false, so a build with asserts stops here; with NDEBUG only
    // the log line is left.
    assert(!"Model::PhaseChain::Adopt(): a breathing page was given no level record");
    Engine::Log::Error(std::string(where) + ": no level record is selected");
}

SectorType PhaseChain::Next(SectorType type)
{
    switch (type) {
    case SectorType::Breath:
        return SectorType::HoldIn;
    case SectorType::HoldIn:
        return SectorType::Exhale;
    case SectorType::Exhale:
        return SectorType::HoldOut;
    case SectorType::HoldOut:
        return SectorType::Breath;
    }
    return SectorType::Breath;
}

float PhaseChain::Length(const TrainingData& level, SectorType type, Core::CountDown kind)
{
    // In this mode a level of 4, 7, 8 and 7 seconds gives 4, 0, 8 and 0; Next still visits the
    // holds.
    bool skipHolds = kind == Core::CountDown::PhaseBreath;
    switch (type) {
    case SectorType::Breath:
        return level.breath;
    case SectorType::HoldIn:
        return skipHolds ? 0.0f : level.holdIn;
    case SectorType::Exhale:
        return level.exhale;
    case SectorType::HoldOut:
        return skipHolds ? 0.0f : level.holdOut;
    }
    return 0.0f;
}

BreathSector* PhaseChain::First(SectorType type) const
{
    for (BreathSector* sector : Engine::Live(sectors)) {
        if (sector->Type() == type)
            return sector;
    }
    return nullptr;
}

void PhaseChain::Run()
{
    if (BreathSector* sector = current ? current.get() : First(SectorType::Breath))
        sector->Run();
}

void PhaseChain::Pause()
{
    if (current)
        current->Pause();
}

void PhaseChain::StartAfter(SectorType type)
{
    if (BreathSector* sector = First(Next(type)))
        sector->Run();
}

bool PhaseChain::PauseIfRunning(Core::PlayManager* play)
{
    for (BreathSector* sector : Engine::Live(sectors)) {
        if (sector->IsRun()) {
            // Reset raises click(false), which reaches the page's pause if FollowPlay has bound
            // it.
            if (play)
                play->Reset();
            return true;
        }
    }
    return false;
}

void PhaseChain::SetLengths(const TrainingData& level, Core::CountDown kind) const
{
    for (BreathSector* sector : Engine::Live(sectors))
        sector->SetToDefault(Length(level, sector->Type(), kind));
}

}
