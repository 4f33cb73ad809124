#pragma once

#include <functional>

namespace Engine {

// The frame thread's inbox: any thread may post work, and the frame loop runs it once per frame
// (after routines and deferred destroys), in posting order. Posting wakes a frame loop that
// sleeps while nothing changes.
class MainThread {
public:
    static void Post(std::function<void()> work);
    // What wakes the frame loop (a window waiting for events); it must be callable from any
    // thread. None by default: a headless loop never sleeps.
    static void SetWaker(std::function<void()> waker);
    // Wakes the frame loop, from any thread; Post does it.
    static void Wake();
    // Runs everything posted so far; returns how many items ran. Called by the frame loop.
    static int Drain();
    // Marks the calling thread as the frame thread (the first frame does it).
    static void SetFrameThread();
    static bool IsFrameThread();
};

}
