#pragma once

namespace Engine {

class Scene;

// Drives one scene frame by frame: the scene's step (starts, updates, tweens, HTTP completions,
// routines, destroys, continuations), then the layouts, the keyboard focus's check, the frame's
// speech, then the end of the frame's key state.
// Input for a frame is fed through the EventSystem before Step.
class FrameLoop {
public:
    // How often pending HTTP requests are polled while nothing else needs a frame.
    static constexpr double HTTP_POLL_SECONDS = 1.0 / 30;

    explicit FrameLoop(Scene& scene);
    // Cancels the shared HTTP client's pending requests: no callback runs once the loop is gone.
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    void Step(float deltaTime);
    // Steps frames of `deltaTime` until `seconds` of simulated time have passed.
    void RunFor(float seconds, float deltaTime);

    // How long, in seconds of the frame clock, the scene can go without a frame if no input
    // arrives: 0 while something moves (a playing tween that will complete or can be seen, a
    // frame requested through FrameRequest during the last one, a routine waiting for a frame),
    // the time to the earliest timer (a routine waiting for seconds, the caret's blink, the next
    // poll of pending HTTP requests), or infinity when only input can change anything. A window
    // sleeps that long between frames.
    double SecondsToNextFrame() const;

    Scene& GetScene() { return scene; }
    long long FrameCount() const { return frames; }

private:
    Scene& scene;
    long long frames = 0;
    bool nextFrameRequested = false;
};

}
