/*
 * Links a toggle to the interface's speech and to the stored preference.
 */
#include "app/shell/SpeechSetting.h"

#include "engine/scene/Fields.h"
#include "engine/services/Preferences.h"
#include "engine/services/Speech.h"

namespace Core {

void SpeechSetting::Describe(Engine::Fields<SpeechSetting>& f) { f.Field("toggle", &SpeechSetting::toggle); }

// A missing key reads as 0, so speech is off until a choice is stored.
bool SpeechSetting::Stored() { return Engine::Preferences::GetInt(KEY, 0) == 1; }

void SpeechSetting::Awake()
{
    toggle = GetComponent<Engine::Toggle>();
    if (!toggle)
        return;
    // Set without notifying, so that showing speech switched on for this run alone does not store
    // it as the user's choice.
    toggle->SetIsOnWithoutNotify(Engine::Speech::Enabled());
    toggle->onValueChanged += [](bool on) {
        Engine::Speech::SetEnabled(on);
        Engine::Preferences::SetInt(KEY, on ? 1 : 0);
    };
}

}
