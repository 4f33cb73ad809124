#pragma once

namespace Engine {

class Scene;

// Drives one scene frame by frame: the scene's step (starts, updates, tweens, HTTP completions,
// routines, destroys, continuations), then the layouts, then the end of the frame's key state.
// Input for a frame is fed through the EventSystem before Step.
class FrameLoop {
public:
    explicit FrameLoop(Scene& scene);
    // Cancels the shared HTTP client's pending requests: no callback runs once the loop is gone.
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    void Step(float deltaTime);
    // Steps frames of `deltaTime` until `seconds` of simulated time have passed.
    void RunFor(float seconds, float deltaTime);

    Scene& GetScene() { return scene; }
    long long FrameCount() const { return frames; }

private:
    Scene& scene;
    long long frames = 0;
};

}
