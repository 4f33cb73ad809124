/*
 * Turns a phase into a list of timed clips and plays them as the phase counts down. Plan builds
 * the list, Start installs it, and PlayStart and Left both end in PlayDue, which moves next
 * forward through it. PlayDue relies on the list being sorted by time, as Plan makes it.
 */
#include "app/sound/CueSchedule.h"

#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioSource.h"

#include <utility>

namespace Core {

std::vector<CueSchedule::Planned> CueSchedule::Plan(const Voice& voice, float length, bool countAloud)
{
    if (length <= 0)
        return {};
    std::vector<Planned> planned { { voice.name, 0.0f } };
    if (countAloud && length >= COUNTED_LENGTH) {
        // With a length of 5 the counts fall at seconds 2, 3 and 4.
        for (int count = COUNT_FROM; count >= 1; --count)
            planned.push_back({ voice.counts[count - 1], length - float(count) });
    }
    // Each spoken cue must be over when the next one is due; the last one before the phase ends.
    std::vector<Planned> fitted;
    for (std::size_t i = 0; i < planned.size(); ++i) {
        float until = i + 1 < planned.size() ? planned[i + 1].at : length;
        const Engine::AudioClip* clip = planned[i].clip;
        // In a 4-second counted phase the name has until second 1, so a 1.2-second name gives way
        // to the chime, whose own length is not checked.
        if (!clip || clip->Length() > until - planned[i].at)
            clip = i == 0 ? voice.chime : nullptr;
        if (clip)
            fitted.push_back({ clip, planned[i].at });
    }
    return fitted;
}

void CueSchedule::Start(SectorType type, float phaseLength, std::vector<Planned> planned, double now)
{
    phase = type;
    length = phaseLength;
    start = now;
    pausedAt = -1;
    pausedFor = 0;
    cues = std::move(planned);
    next = 0;
}

void CueSchedule::Left(float left, double now, Engine::AudioSource* source) { PlayDue(length - left, now, source); }

void CueSchedule::Paused(double now)
{
    if (pausedAt < 0)
        pausedAt = now;
}

void CueSchedule::Resumed(double now)
{
    if (pausedAt < 0)
        return;
    pausedFor += now - pausedAt;
    pausedAt = -1;
}

void CueSchedule::PlayDue(float elapsed, double now, Engine::AudioSource* source)
{
    for (; next < cues.size() && cues[next].at <= elapsed; ++next) {
        const Engine::AudioClip* clip = cues[next].clip;
        if (source)
            source->PlayOneShot(clip);
        // For a phase started at 10 and paused for 2 seconds, a cue at second 1 is recorded as due
        // at 13.
        if (recording)
            played.push_back({ clip->Path(), phase, start + pausedFor + double(cues[next].at), now });
    }
}

}
