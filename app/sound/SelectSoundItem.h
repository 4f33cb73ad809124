#pragma once

#include "engine/assets/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Toggle.h"

// One choice of cue set in the sound settings. Its toggle shares the toggle group above it with
// the other choices; turning it on plays the preview and makes `index` the chosen set, stored
// under "Audio_Set".
class SelectSoundItem : public Engine::Component {
public:
    // The preview played when this choice is picked (a spoken set says its inhale in the display
    // language instead); a choice without one cannot be picked.
    const Engine::AudioClip* clip = nullptr;
    // The index in SoundManager::sets this choice stands for; -1 switches the cues off.
    int index = 0;
    // Found at creation on this object or below it.
    Engine::Ref<Engine::Toggle> toggle;

    // Joins the toggle group, loads the stored choice into SoundManager::SET_INDEX (1 when
    // absent), turns the toggle on exactly for the chosen set, then follows the toggle.
    void Awake() override;
    // The toggle handler: on a pick, plays the preview and stores and applies the choice.
    void OnValueChanged(bool on);

    static void Describe(Engine::Fields<SelectSoundItem>& f);
};
