#pragma once

#include "app/core/Enums.h"
#include "app/core/Singleton.h"
#include "app/i18n/TranslateData.h"
#include "app/sound/CueSchedule.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioSource.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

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
    static constexpr const char* COUNT_ALOUD_KEY = "Count_aloud";
    static constexpr int DEFAULT_SET = 1;
    static constexpr float DEFAULT_SOUND_LEVEL = 0.5f;

    // The index in `sets` of the chosen set; -1 plays no cue. 0 until the first set item is
    // created, which loads the stored choice.
    static inline int SET_INDEX = 0;

    // One language's clips of a spoken set: the phase names and the counts.
    struct Voice {
        Engine::SystemLanguage language = Engine::SystemLanguage::Unknown;
        const Engine::AudioClip* breath = nullptr;
        const Engine::AudioClip* holdIn = nullptr;
        const Engine::AudioClip* exhale = nullptr;
        const Engine::AudioClip* holdOut = nullptr;
        const Engine::AudioClip* three = nullptr;
        const Engine::AudioClip* two = nullptr;
        const Engine::AudioClip* one = nullptr;

        // The name of `phase`.
        const Engine::AudioClip* Name(SectorType phase) const;

        static void Describe(Engine::Fields<Voice>& f);
    };

    // One selectable cue set: a clip per phase, and for a spoken set the voices, whose phase
    // names stand in for those clips (which stay as the short chimes of phases too short for a
    // name).
    struct AudioSet {
        const Engine::AudioClip* breath = nullptr;
        const Engine::AudioClip* exhale = nullptr;
        const Engine::AudioClip* holdIn = nullptr;
        const Engine::AudioClip* holdOut = nullptr;
        std::vector<Voice> voices;

        // The cue of `phase`: breath, holdIn, exhale or holdOut.
        const Engine::AudioClip* Clip(SectorType phase) const;
        bool Spoken() const { return !voices.empty(); }
        // The voice of `language`, else the first; none for a set without voices.
        const Voice* VoiceFor(Engine::SystemLanguage language) const;

        static void Describe(Engine::Fields<AudioSet>& f);
    };

    // The selectable sets, in the order SET_INDEX counts them.
    std::vector<AudioSet> sets;

    // The manager of the scene once it has woken, without making one (a sector in a scene
    // without sound settings plays nothing); none after it is destroyed.
    static SoundManager* Live() { return live.get(); }

    Engine::AudioSource* Source() const { return source.get(); }
    // The set that SET_INDEX names, or none when it is -1 or points past `sets`.
    const AudioSet* ChosenSet() const;
    // Plays the chosen set's cue for `phase` once on the source, over whatever is sounding.
    // Nothing plays without a chosen set, a clip or a source, nor for a spoken set, whose cues
    // come from PhaseStarted.
    void PlayCue(SectorType phase) const;
    // The preview of the set at `index`: for a spoken set its inhale in the display language,
    // else `preview`.
    const Engine::AudioClip* Preview(int index, const Engine::AudioClip* preview) const;

    // Whether the last seconds of long phases are counted aloud (the toggle, else the stored
    // choice).
    bool CountAloud() const;
    // A phase of `length` seconds starts fresh: with a spoken set chosen, its cues are planned
    // and the first plays, at once or, while the cues are held, on ReleaseCues.
    void PhaseStarted(SectorType phase, float length);
    // A phase that ends starts the next one, and its page may then end the training: the next
    // phase's first cue waits for the end of it, so that no training ends by saying "Inhale".
    void HoldCues() { holding = true; }
    void ReleaseCues();
    // The page stopped its phases: the cues still to come are dropped.
    void PhasesStopped() { schedule.Clear(); }
    // Every counting frame of the phase under way, with its seconds left.
    void PhaseLeft(float left);
    void PhasePaused();
    void PhaseResumed();
    CueSchedule& Schedule() { return schedule; }

    // Loads the stored volume (0.5 when absent) into the slider, the source and the label, then
    // follows the slider.
    void Awake() override;
    void OnDestroy() override;
    // The slider handler: stores `value`, gives it to the source and shows it in the label.
    void OnValueChanged(float value);
    // The count-aloud toggle's handler: stores the choice.
    void OnCountAloudChanged(bool on);

    // The label text: the caption, a colon, a space and `volume` as a whole percentage; a volume
    // that rounds to 0 shows no digits at all.
    static std::string Title(const std::string& caption, float volume);

    static void Describe(Engine::Fields<SoundManager>& f);

private:
    void ShowVolume(float volume);

    Engine::Ref<Engine::AudioSource> source;
    Engine::Ref<Engine::Slider> slider;
    Engine::Ref<Engine::Text> soundTitle;
    Engine::Ref<Engine::Toggle> countAloud;
    CueSchedule schedule;
    bool holding = false;
    static inline Engine::Ref<SoundManager> live;
    // Localized texts; entry 0 is the volume label's caption.
    std::vector<const Model::TranslateData*> transactions;
};

}
