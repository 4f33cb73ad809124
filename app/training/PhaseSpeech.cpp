#include "app/training/PhaseSpeech.h"

#include "app/i18n/TranslateData.h"
#include "app/sound/SoundManager.h"
#include "engine/assets/Resources.h"
#include "engine/core/MainThread.h"
#include "engine/services/Speech.h"

#include <cstdint>
#include <optional>

namespace Model {

namespace {

std::optional<Core::SectorType> last;
// Raised by Forget: a phase posted before it is not said.
std::uint64_t generation = 0;

const char* TextOf(Core::SectorType type)
{
    if (type == Core::SectorType::Breath)
        return "texts/SpeakInhale";
    if (type == Core::SectorType::Exhale)
        return "texts/SpeakExhale";
    return "texts/SpeakHold";
}

}

void PhaseSpeech::Forget()
{
    last.reset();
    ++generation;
}

void PhaseSpeech::Say(Core::SectorType type)
{
    if (!Engine::Speech::Enabled() || last == type)
        return;
    // A spoken cue set says the phase's name already; twice would talk over itself.
    if (const auto* sound = Core::SoundManager::Live(); sound && sound->ChosenSet() && sound->ChosenSet()->Spoken())
        return;
    last = type;
    // Said at the end of the frame's updates: the last phase of a training starts the next
    // cycle's inhale just before the training ends, and the end forgets it.
    Engine::MainThread::Post([type, posted = generation] {
        if (posted != generation)
            return;
        if (const auto* data = Engine::Resources::Load<TranslateData>(TextOf(type)))
            Engine::Speech::Say(data->Value().value_or(""));
    });
}

}
