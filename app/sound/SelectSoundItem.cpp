/*
 * Ties one toggle to one cue set index. Awake brings the toggle in line with the stored choice and
 * then subscribes OnValueChanged, which plays a sample and writes a pick to both the preferences
 * and SoundManager::SET_INDEX.
 */
#include "app/sound/SelectSoundItem.h"

#include "app/sound/SoundManager.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Preferences.h"
#include "engine/ui/ToggleGroup.h"

using Core::SoundManager;

void SelectSoundItem::Awake()
{
    toggle = GetComponentInChildren<Engine::Toggle>();
    if (!toggle) {
        Engine::Log::Error("SelectSoundItem::Awake(): no Toggle on or below '" + Object().Path() + "'");
        return;
    }
    if (auto* group = GetComponentInParent<Engine::ToggleGroup>()) {
        toggle->group = group;
        group->Register(*toggle);
    }
    SoundManager::SET_INDEX = Engine::Preferences::GetInt(SoundManager::SET_KEY, SoundManager::DEFAULT_SET);
    toggle->SetIsOn(index == SoundManager::SET_INDEX);
    // Subscribed after SetIsOn, so that restoring the choice neither plays a preview nor stores it
    // again.
    toggle->onValueChanged.Subscribe(this, &SelectSoundItem::OnValueChanged);
}

void SelectSoundItem::OnValueChanged(bool on)
{
    // A toggle turned off has nothing to store; the item turned on writes its own index.
    if (!on || !clip)
        return;
    auto& sound = SoundManager::Instance();
    if (auto* source = sound.Source())
        source->PlayOneShot(sound.Preview(index, clip));
    Engine::Preferences::SetInt(SoundManager::SET_KEY, index);
    SoundManager::SET_INDEX = index;
}

void SelectSoundItem::Describe(Engine::Fields<SelectSoundItem>& f)
{
    f.Field("clip", &SelectSoundItem::clip).Field("index", &SelectSoundItem::index);
}
