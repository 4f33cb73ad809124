/*
 * Plays the cue of a breathing phase and keeps the slider, audio source, title and stored volume
 * in step. Awake loads the volume into all of them, and later slider changes go through
 * OnValueChanged. PlayCue finds the set by the shared SET_INDEX and the clip by phase.
 */
#include "app/sound/SoundManager.h"

#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/services/Preferences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Core {

namespace {

// A float as the pattern "##" prints it: a whole number, rounded half away from zero, without
// leading zeros, and nothing at all when it rounds to 0. Like .NET, the float is first reduced
// to 7 significant digits, so 24.4999996 (0.245f * 100) prints 25.
std::string WholeNumber(float value)
{
    // Infinity and NaN print no digits for the parsing below, so they give empty text.
    if (!std::isfinite(value))
        return {};
    char text[32];
    // The absolute value keeps a minus sign out of the text, so the fixed positions read below
    // hold.
    std::snprintf(text, sizeof text, "%.6e", double(std::fabs(value)));
    // text is "d.dddddde±x": seven significant digits and a decimal exponent.
    long long digits = (text[0] - '0');
    // Skips the point at position 1 and takes six decimals: 2.450000e+01 gives 2450000.
    for (int i = 2; i < 8; ++i)
        digits = digits * 10 + (text[i] - '0');
    // Position 9 follows the "e". Taking 6 off makes the value digits times ten to the exponent: 1
    // - 6 = -5, and 2450000 at -5 is 24.5.
    int exponent = std::atoi(text + 9) - 6;

    std::string whole;
    if (exponent >= 0) {
        whole = std::to_string(digits) + std::string(std::size_t(exponent), '0');
    } else if (exponent >= -7) {
        // Below -7 the value is under 0.1 and rounds to 0, so whole stays empty. At -7 it can
        // still reach 1, as 0.5 does.
        long long scale = 1;
        for (int i = 0; i < -exponent; ++i)
            scale *= 10;
        // Half rounds up in integers: for 24.5 the quotient is 24 and the remainder 50000, whose
        // double equals the scale of 100000, so the result is 25.
        long long rounded = digits / scale + (digits % scale * 2 >= scale ? 1 : 0);
        if (rounded != 0)
            whole = std::to_string(rounded);
    }
    // Tested before the sign is added, so -0.4 gives no text and not a lone minus.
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
        .Field("transactions", &SoundManager::transactions)
        .Field("sets", &SoundManager::sets);
}

void SoundManager::AudioSet::Describe(Engine::Fields<AudioSet>& f)
{
    f.Field("breath", &AudioSet::breath)
        .Field("exhale", &AudioSet::exhale)
        .Field("holdIn", &AudioSet::holdIn)
        .Field("holdOut", &AudioSet::holdOut);
}

const Engine::AudioClip* SoundManager::AudioSet::Clip(SectorType phase) const
{
    switch (phase) {
    case SectorType::Breath:
        return breath;
    case SectorType::HoldIn:
        return holdIn;
    case SectorType::Exhale:
        return exhale;
    case SectorType::HoldOut:
        return holdOut;
    }
    // Reached only by a value outside the four phases.
    return nullptr;
}

const SoundManager::AudioSet* SoundManager::ChosenSet() const
{
    if (SET_INDEX < 0 || std::size_t(SET_INDEX) >= sets.size())
        return nullptr;
    return &sets[std::size_t(SET_INDEX)];
}

void SoundManager::PlayCue(SectorType phase) const
{
    // -1 is the choice of no cues and stays silent without a warning, unlike other indices outside
    // the list.
    if (SET_INDEX == -1)
        return;
    const AudioSet* chosen = ChosenSet();
    if (!chosen) {
        // A stored choice from a scene with more sets; stay silent rather than read past the list.
        static bool warned = false;
        // The flag is static, so the warning appears once per run of the program and not on every
        // cue.
        if (!warned)
            Engine::Log::Warning("SoundManager::PlayCue(): set " + std::to_string(SET_INDEX) + " is not among the " + std::to_string(sets.size()) + " sets");
        warned = true;
        return;
    }
    if (source)
        source->PlayOneShot(chosen->Clip(phase));
}

void SoundManager::Awake()
{
    Singleton::Awake();
    float volume = Engine::Preferences::GetFloat(SET_SOUND_LEVEL, DEFAULT_SOUND_LEVEL);
    if (slider)
        slider->SetValue(volume);
    if (source)
        source->volume = volume;
    ShowVolume(volume);
    // Subscribed last, so that setting the slider above does not write the loaded volume back to
    // the preferences.
    if (slider)
        slider->onValueChanged.Subscribe(this, &SoundManager::OnValueChanged);
}

void SoundManager::OnValueChanged(float value)
{
    Engine::Preferences::SetFloat(SET_SOUND_LEVEL, value);
    if (source)
        source->volume = value;
    ShowVolume(value);
}

std::string SoundManager::Title(const std::string& caption, float volume)
{
    // A volume of 0.5 with the caption "Sound" gives "Sound: 50"; at 0 nothing follows the colon
    // and space.
    return caption + ": " + WholeNumber(volume * 100.0f);
}

void SoundManager::ShowVolume(float volume)
{
    if (!soundTitle)
        return;
    std::string caption;
    // Only the first entry is used; if it is missing or has no value, the title starts with the
    // colon.
    if (!transactions.empty() && transactions[0])
        caption = transactions[0]->Value().value_or(std::string());
    soundTitle->SetText(Title(caption, volume));
}

}
