#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>

namespace Engine {
class FrameLoop;
class Scene;
}

namespace Engine::Sdl {

// What `make run` shows on a machine without a display: the main scene run in simulated time,
// with every change of a visible label printed as it happens (time, object path, text) and
// screenshots saved in the data directory. It presses the scene's "Start" control when there is
// one.
class HeadlessDemo {
public:
    static constexpr float FRAME_SECONDS = 1.0f / 60;
    static constexpr float SETTLE_SECONDS = 0.5f;
    static constexpr float WATCH_SECONDS = 3.0f;

    HeadlessDemo(std::filesystem::path content, std::filesystem::path dataDirectory, std::ostream& out);
    ~HeadlessDemo();

    // Returns the exit code: 0, or 2 when the scene cannot be loaded.
    int Run();

private:
    Result<void> Load();
    // Runs frames for `seconds` of simulated time, printing what the labels say as they change.
    void Advance(float seconds);
    void ReportLabels();
    void PressIfPresent(const std::string& name);
    void Screenshot(const std::string& fileName);

    std::filesystem::path content;
    std::filesystem::path dataDirectory;
    std::ostream& out;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<FrameLoop> loop;
    std::map<std::string, std::string> labels;
    double elapsed = 0;
};

}
