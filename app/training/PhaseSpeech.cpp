#include "app/training/PhaseSpeech.h"

#include "app/i18n/TranslateData.h"
#include "engine/assets/Resources.h"
#include "engine/services/Speech.h"

#include <optional>

namespace Model {

namespace {

std::optional<Core::SectorType> last;

}

void PhaseSpeech::Forget() { last.reset(); }

void PhaseSpeech::Say(Core::SectorType type)
{
    if (!Engine::Speech::Enabled() || last == type)
        return;
    last = type;
    const char* path = "texts/SpeakHold";
    if (type == Core::SectorType::Breath)
        path = "texts/SpeakInhale";
    else if (type == Core::SectorType::Exhale)
        path = "texts/SpeakExhale";
    if (const auto* data = Engine::Resources::Load<TranslateData>(path))
        Engine::Speech::Say(data->Value().value_or(""));
}

}
