#pragma once

#include <functional>

namespace Engine {

// The frame thread's inbox: any thread may post work, and the frame loop runs it once per frame
// (after routines and deferred destroys), in posting order.
class MainThread {
public:
    static void Post(std::function<void()> work);
    // Runs everything posted so far; returns how many items ran. Called by the frame loop.
    static int Drain();
    // Marks the calling thread as the frame thread (the first frame does it).
    static void SetFrameThread();
    static bool IsFrameThread();
};

}
