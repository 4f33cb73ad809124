#pragma once

#include "engine/core/Result.h"
#include "tools/soundgen/CueSets.h"

#include <filesystem>
#include <vector>

namespace SoundGen {

// The spoken cue set, made from the speech synthesiser's recordings: one folder per language
// (en/, ru/) of WAV files named after their clips (breath.wav says "Inhale"). Each recording is
// cut to its voice, brought to the loudness of the synthesised sets and given soft edges.
class VoiceSet {
public:
    // Where a sample counts as voice: its magnitude over this share of the recording's peak.
    static constexpr float VOICE_THRESHOLD = 0.02f;

    // The clips of every language below `recordings`, in the order of their paths, each going to
    // "voice/<language>/<clip>.wav". Fails on a file that is not 16-bit mono PCM at
    // CueSets::SAMPLE_RATE, and on an empty folder.
    static Engine::Result<std::vector<Cue>> Build(const std::filesystem::path& recordings);
    // The recording cut to its voice: from a little before the first sample over the threshold
    // to a little after the last one; silence stays empty.
    static Signal Trim(const Signal& recording);
    // The loudness the voice is brought to: the mean of the synthesised clips' loudness.
    static float TargetLoudness();
};

}
