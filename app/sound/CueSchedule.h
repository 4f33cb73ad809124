#pragma once

#include "app/core/Enums.h"

#include <string>
#include <vector>

namespace Engine {
class AudioClip;
class AudioSource;
}

namespace Core {

// The cues of the phase under way for a spoken set, and the time of every cue played. A phase
// gets its name at its start and, when counting aloud, "three", "two", "one" over its last
// three seconds if it lasts at least four; a spoken cue that would still sound when the next
// cue is due (the next phase's start, for the last) gives way to the set's short chime, or is
// left out when it is a count. Cues are due by the phase's own clock, the seconds its sector
// has counted, so that a pause holds them back and the count agrees with the ring's counter.
class CueSchedule {
public:
    static constexpr int COUNT_FROM = 3;
    static constexpr float COUNTED_LENGTH = 4.0f;

    // The clips one phase of a spoken set may play: its name and the short chime standing in for
    // it (any may be none), and the counts from "one" (counts[0]) to "three".
    struct Voice {
        const Engine::AudioClip* name = nullptr;
        const Engine::AudioClip* chime = nullptr;
        const Engine::AudioClip* counts[COUNT_FROM] = {};
    };
    // A cue of the phase and the second of the phase it is due at.
    struct Planned {
        const Engine::AudioClip* clip = nullptr;
        float at = 0;
    };
    // A played cue: the clip's resource path, its phase, when it was due and when it played, in
    // seconds of the frame clock (Engine::Time::time).
    struct Played {
        std::string clip;
        SectorType phase = SectorType::Breath;
        double scheduled = 0;
        double actual = 0;
    };

    // The cues of a phase of `length` seconds, in the order they are due; none for a phase of
    // length 0 or less.
    static std::vector<Planned> Plan(const Voice& voice, float length, bool countAloud);

    // A phase starts fresh at `now` with `cues`; those due at second 0 play with the first Left
    // or PlayStart.
    void Start(SectorType phase, float length, std::vector<Planned> cues, double now);
    // The cues due at the phase's start play on `source`.
    void PlayStart(double now, Engine::AudioSource* source) { PlayDue(0.0f, now, source); }
    // The phase's sector has counted down to `left` seconds: the cues due by then play.
    void Left(float left, double now, Engine::AudioSource* source);
    // The phase stands still from `now` until Resumed; its cues' scheduled times move with it.
    void Paused(double now);
    void Resumed(double now);
    // No phase of the schedule runs any more (the set or the page changed).
    void Clear() { cues.clear(); }

    // Whether played cues are kept for PlayedCues (a timing report asked for them); off by default,
    // so that a long session keeps nothing.
    void Record(bool on) { recording = on; }
    // Every cue played while recording, oldest first.
    const std::vector<Played>& PlayedCues() const { return played; }
    void ClearPlayed() { played.clear(); }

private:
    void PlayDue(float elapsed, double now, Engine::AudioSource* source);

    SectorType phase = SectorType::Breath;
    float length = 0;
    double start = 0;
    double pausedAt = -1;
    double pausedFor = 0;
    std::vector<Planned> cues;
    std::size_t next = 0;
    bool recording = false;
    std::vector<Played> played;
};

}
