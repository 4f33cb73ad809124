#pragma once

#include "tools/soundgen/Synth.h"

#include <string>
#include <vector>

namespace SoundGen {

// One generated clip and where it goes below the sounds folder ("chimes/breath.wav").
struct Cue {
    std::string file;
    Signal samples;
};

// The shipped cue sets. Each set has one clip per phase (breath, holdIn, exhale, holdOut) and a
// preview: the inhale rises, the exhale falls, the hold after the inhale sits high and the hold
// after the exhale low, so that the phases can be told apart with the eyes closed.
class CueSets {
public:
    static constexpr int SAMPLE_RATE = 22050;

    // Soft sine chimes: gliding tones for inhale and exhale, single chimes for the holds.
    static std::vector<Cue> Chimes();
    // Wooden clicks: knock pairs for inhale and exhale, single knocks for the holds.
    static std::vector<Cue> Wood();
    static std::vector<Cue> All();
};

}
