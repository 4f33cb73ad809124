#pragma once

#include "app/core/Enums.h"

namespace Model {

// The self-voicing's word for a phase that starts: "Inhale", "Hold", "Exhale", "Hold" (the
// captions' longer names are for reading). Said beside the phase's cue, never queued behind it.
class PhaseSpeech {
public:
    // Says the phase once, at the end of the frame's updates: the pages report a phase at its
    // start and again as it completes, and phases alternate, so a repeat of the last kind is the
    // same phase. Nothing is said while a spoken cue set is chosen: its clip names the phase.
    static void Say(Core::SectorType type);
    // A pause or a stop: a phase reported in this frame is not said, and the phase that runs
    // next is said again, even of the same kind.
    static void Forget();
};

}
