/*
 * Plays the sounds of the phases and keeps the sound settings. For a set without voices PlayCue
 * plays one clip at once; for a spoken set PhaseStarted has CueSchedule plan the cues, and
 * PhaseLeft plays them as the phase counts down. Both look the set up through ChosenSet, so a
 * change of SET_INDEX takes effect with the next phase. Awake loads the volume and the count-aloud
 * choice from the preferences, and the handlers it subscribes write later changes back.
 */
#include "app/sound/SoundManager.h"

#include "app/i18n/TranslateController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Time.h"
#include "engine/services/Preferences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Core {

namespace {

// A set's or a voice's clip of `phase`: both name their clips after the phases.
template<typename Clips>
const Engine::AudioClip* ClipOf(const Clips& clips, SectorType phase)
{
    switch (phase) {
    case SectorType::Breath:
        return clips.breath;
    case SectorType::HoldIn:
        return clips.holdIn;
    case SectorType::Exhale:
        return clips.exhale;
    case SectorType::HoldOut:
        return clips.holdOut;
    }
    return nullptr;
}

// A float as the pattern "##" prints it: a whole number, rounded half away from zero, without
// leading zeros, and nothing at all when it rounds to 0. Like .NET, the float is first reduced
// to 7 significant digits, so 24.4999996 (0.245f * 100) prints 25.
std::string WholeNumber(float value)
{
    // An infinity or NaN has no digits to read below, so it gives empty text.
    if (!std::isfinite(value))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", double(std::fabs(value)));
    // text is "d.dddddde±x": seven significant digits and a decimal exponent.
    long long digits = (text[0] - '0');
    for (int i = 2; i < 8; ++i)
        digits = digits * 10 + (text[i] - '0');
    // The exponent starts at text[9], after the 'e'; subtracting 6 makes the value equal digits
    // times ten to this power. For 24.4999996 the text is 2.450000e+01, so digits is 2450000 and
    // exponent is 1 - 6 = -5.
    int exponent = std::atoi(text + 9) - 6;

    std::string whole;
    if (exponent >= 0) {
        whole = std::to_string(digits) + std::string(std::size_t(exponent), '0');
    } else if (exponent >= -7) {
        // An exponent below -7 means a value under 0.1, which rounds to 0 and leaves whole empty,
        // so scale stays at ten million or less.
        long long scale = 1;
        for (int i = 0; i < -exponent; ++i)
            scale *= 10;
        // With a scale of 100000, 2450000 gives 24 and a remainder of 50000; doubled, that reaches
        // the scale, so the result is 25.
        long long rounded = digits / scale + (digits % scale * 2 >= scale ? 1 : 0);
        if (rounded != 0)
            whole = std::to_string(rounded);
    }
    // Tested before the sign is added, so that -0.4 gives empty text and not a lone minus.
    if (whole.empty())
        return {};
    return value < 0 ? "-" + whole : whole;
}

}

void SoundManager::Describe(Engine::Fields<SoundManager>& f)
{
    f.Field("source", &SoundManager::source)
        .Field("slider", &SoundManager::slider)
        .Field("soundTitle", &SoundManager::soundTitle)
        .Field("countAloud", &SoundManager::countAloud)
        .Field("transactions", &SoundManager::transactions)
        .Field("sets", &SoundManager::sets);
}

void SoundManager::AudioSet::Describe(Engine::Fields<AudioSet>& f)
{
    f.Field("breath", &AudioSet::breath)
        .Field("exhale", &AudioSet::exhale)
        .Field("holdIn", &AudioSet::holdIn)
        .Field("holdOut", &AudioSet::holdOut)
        .Field("voices", &AudioSet::voices);
}

void SoundManager::Voice::Describe(Engine::Fields<Voice>& f)
{
    f.Field("language", &Voice::language)
        .Field("breath", &Voice::breath)
        .Field("holdIn", &Voice::holdIn)
        .Field("exhale", &Voice::exhale)
        .Field("holdOut", &Voice::holdOut)
        .Field("three", &Voice::three)
        .Field("two", &Voice::two)
        .Field("one", &Voice::one);
}

const Engine::AudioClip* SoundManager::Voice::Name(SectorType phase) const
{
    return ClipOf(*this, phase);
}

const SoundManager::Voice* SoundManager::AudioSet::VoiceFor(Engine::SystemLanguage language) const
{
    for (auto& voice : voices) {
        if (voice.language == language)
            return &voice;
    }
    return voices.empty() ? nullptr : &voices.front();
}

const Engine::AudioClip* SoundManager::AudioSet::Clip(SectorType phase) const
{
    return ClipOf(*this, phase);
}

const SoundManager::AudioSet* SoundManager::ChosenSet() const
{
    if (SET_INDEX < 0 || std::size_t(SET_INDEX) >= sets.size())
        return nullptr;
    return &sets[std::size_t(SET_INDEX)];
}

void SoundManager::PlayCue(SectorType phase) const
{
    // -1 is the deliberate off choice, so it returns ahead of the warning below.
    if (SET_INDEX == -1)
        return;
    const AudioSet* chosen = ChosenSet();
    if (!chosen) {
        // A stored choice from a scene with more sets; stay silent rather than read past the list.
        static bool warned = false;
        // The flag limits the message to one for the whole run, even if SET_INDEX later changes to
        // another value past the list.
        if (!warned)
            Engine::Log::Warning("SoundManager::PlayCue(): set " + std::to_string(SET_INDEX) + " is not among the " + std::to_string(sets.size()) + " sets");
        warned = true;
        return;
    }
    if (source && !chosen->Spoken())
        source->PlayOneShot(chosen->Clip(phase));
}

const Engine::AudioClip* SoundManager::Preview(int index, const Engine::AudioClip* preview) const
{
    if (index < 0 || std::size_t(index) >= sets.size() || !sets[std::size_t(index)].Spoken())
        return preview;
    const Voice* voice = sets[std::size_t(index)].VoiceFor(TranslateController::Language());
    // A voice without an inhale clip also falls back to the item's own preview.
    return voice && voice->breath ? voice->breath : preview;
}

bool SoundManager::CountAloud() const
{
    if (countAloud)
        return countAloud->IsOn();
    return Engine::Preferences::GetInt(COUNT_ALOUD_KEY, 0) != 0;
}

void SoundManager::PhaseStarted(SectorType phase, float length)
{
    const AudioSet* chosen = ChosenSet();
    const Voice* voice = chosen ? chosen->VoiceFor(TranslateController::Language()) : nullptr;
    // A set without voices ends here; clearing drops the cues still waiting from a spoken set
    // chosen before.
    if (!voice) {
        schedule.Clear();
        return;
    }
    // The counts go in from "one" upward because Plan reads counts[count - 1].
    CueSchedule::Voice clips { voice->Name(phase), chosen->Clip(phase), { voice->one, voice->two, voice->three } };
    schedule.Start(phase, length, CueSchedule::Plan(clips, length, CountAloud()), Engine::Time::time);
    if (!holding)
        schedule.PlayStart(Engine::Time::time, source.get());
}

void SoundManager::ReleaseCues()
{
    // Without a hold PhaseStarted has already played the opening cue. After one, PlayStart plays
    // what is due at second 0 of the phase now scheduled, or nothing if PhasesStopped emptied the
    // schedule meanwhile.
    if (!holding)
        return;
    holding = false;
    schedule.PlayStart(Engine::Time::time, source.get());
}

void SoundManager::PhaseLeft(float left) { schedule.Left(left, Engine::Time::time, source.get()); }

void SoundManager::PhasePaused() { schedule.Paused(Engine::Time::time); }

void SoundManager::PhaseResumed() { schedule.Resumed(Engine::Time::time); }

void SoundManager::Awake()
{
    Singleton::Awake();
    live = this;
    float volume = Engine::Preferences::GetFloat(SET_SOUND_LEVEL, DEFAULT_SOUND_LEVEL);
    if (slider)
        slider->SetValue(volume);
    if (source)
        source->volume = volume;
    ShowVolume(volume);
    // Subscribed after SetValue, so that loading does not run the handler and write the volume
    // back; the source and the label are therefore set directly above.
    if (slider)
        slider->onValueChanged.Subscribe(this, &SoundManager::OnValueChanged);
    if (countAloud) {
        countAloud->SetIsOnWithoutNotify(Engine::Preferences::GetInt(COUNT_ALOUD_KEY, 0) != 0);
        countAloud->onValueChanged.Subscribe(this, &SoundManager::OnCountAloudChanged);
    }
}

void SoundManager::OnDestroy()
{
    Singleton::OnDestroy();
    // Another manager may have woken before this one is destroyed, and its entry in live must
    // stay.
    if (live.get() == this)
        live.reset();
}

void SoundManager::OnCountAloudChanged(bool on) { Engine::Preferences::SetInt(COUNT_ALOUD_KEY, on ? 1 : 0); }

void SoundManager::OnValueChanged(float value)
{
    Engine::Preferences::SetFloat(SET_SOUND_LEVEL, value);
    if (source)
        source->volume = value;
    ShowVolume(value);
}

std::string SoundManager::Title(const std::string& caption, float volume)
{
    return caption + ": " + WholeNumber(volume * 100.0f);
}

void SoundManager::ShowVolume(float volume)
{
    if (!soundTitle)
        return;
    std::string caption;
    // Without a caption text the label still shows the number, so half volume reads ": 50".
    if (!transactions.empty() && transactions[0])
        caption = transactions[0]->Value().value_or(std::string());
    soundTitle->SetText(Title(caption, volume));
}

}
