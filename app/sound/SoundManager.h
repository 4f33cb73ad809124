#pragma once

#include "app/core/Enums.h"
#include "app/core/Singleton.h"
#include "app/i18n/TranslateData.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioSource.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace Core {

// The sound settings: the audio source every phase cue and preview plays on, the selectable cue
// sets, and the volume slider with its percentage label. The volume is kept in the slider, the
// source and the preferences ("Sound_level") alike; the chosen set lives in SET_INDEX and under
// "Audio_Set", written by the set items (SelectSoundItem).
class SoundManager : public Singleton<SoundManager> {
public:
    static constexpr const char* SET_KEY = "Audio_Set";
    static constexpr const char* SET_SOUND_LEVEL = "Sound_level";
    static constexpr int DEFAULT_SET = 1;
    static constexpr float DEFAULT_SOUND_LEVEL = 0.5f;

    // The index in `sets` of the chosen set; -1 plays no cue. 0 until the first set item is
    // created, which loads the stored choice.
    static inline int SET_INDEX = 0;

    // One selectable cue set: a clip per phase.
    struct AudioSet {
        const Engine::AudioClip* breath = nullptr;
        const Engine::AudioClip* exhale = nullptr;
        const Engine::AudioClip* holdIn = nullptr;
        const Engine::AudioClip* holdOut = nullptr;

        // The cue of `phase`: breath, holdIn, exhale or holdOut.
        const Engine::AudioClip* Clip(SectorType phase) const;

        static void Describe(Engine::Fields<AudioSet>& f);
    };

    // The selectable sets, in the order SET_INDEX counts them.
    std::vector<AudioSet> sets;

    Engine::AudioSource* Source() const { return source.get(); }
    // The set that SET_INDEX names, or none when it is -1 or points past `sets`.
    const AudioSet* ChosenSet() const;
    // Plays the chosen set's cue for `phase` once on the source, over whatever is sounding.
    // Nothing plays without a chosen set, a clip or a source.
    void PlayCue(SectorType phase) const;

    // Loads the stored volume (0.5 when absent) into the slider, the source and the label, then
    // follows the slider.
    void Awake() override;
    // The slider handler: stores `value`, gives it to the source and shows it in the label.
    void OnValueChanged(float value);

    // The label text: the caption, a colon, a space and `volume` as a whole percentage; a volume
    // that rounds to 0 shows no digits at all.
    static std::string Title(const std::string& caption, float volume);

    static void Describe(Engine::Fields<SoundManager>& f);

private:
    void ShowVolume(float volume);

    Engine::Ref<Engine::AudioSource> source;
    Engine::Ref<Engine::Slider> slider;
    Engine::Ref<Engine::Text> soundTitle;
    // Localized texts; entry 0 is the volume label's caption.
    std::vector<const Model::TranslateData*> transactions;
};

}
