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
    // Pace frames to the wall clock instead of running them as fast as possible (an open-ended
    // run would otherwise keep a core busy).
    bool realTime = false;
};

// Runs a scene without a window, stepping frames of 1/fps seconds as fast as the processor allows
// (or in real time), until the frame or time limit, the script's end, or SIGINT/SIGTERM.
// Returns the process exit code: 0, or 1 when a script step failed.
int RunHeadless(Scene& scene, const HeadlessOptions& options, ScriptRunner::Screenshotter screenshotter, std::ostream& out);

}
