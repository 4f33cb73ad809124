#pragma once

namespace Engine {

// A window's frame loop sleeps while nothing changes and only input, timers and tweens wake it.
// Whatever advances with time on its own (a running phase timer, a clock) asks here for the next
// frame, from its Update, in every frame that needs one. Headless runs step every frame anyway.
// Frame thread only.
class FrameRequest {
public:
    static void Next() { requested = true; }
    // Whether a frame asked for its successor since the last call; the frame loop takes it once
    // per frame.
    static bool Take()
    {
        bool was = requested;
        requested = false;
        return was;
    }

private:
    static inline bool requested = false;
};

}
