#pragma once

#include "engine/automation/ScriptRunner.h"

#include <filesystem>
#include <ostream>

namespace Engine {

class Scene;

struct HeadlessOptions {
    float fps = 60;
    // Stop after this many frames or simulated seconds; both negative: run until interrupted.
    long long frames = -1;
    double seconds = -1;
    std::filesystem::path script;
    std::filesystem::path outputFolder = ".";
};

// Runs a scene without a window, stepping frames of 1/fps seconds as fast as the processor allows.
// Returns the process exit code: 0, or 1 when a script step failed.
int RunHeadless(Scene& scene, const HeadlessOptions& options, ScriptRunner::Screenshotter screenshotter, std::ostream& out);

}
