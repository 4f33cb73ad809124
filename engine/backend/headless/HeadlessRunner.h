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
    // Screenshots have this many pixels per canvas unit (per unit of the size a script names):
    // at 2, twice as many each way, with text rendered at twice the font size.
    float scale = 1;
};

// The exit code of a script run that SIGINT or SIGTERM stopped, as a shell reports a program
// ended by SIGINT.
constexpr int INTERRUPTED = 130;

// Runs a scene without a window, stepping frames of 1/fps seconds as fast as the processor allows
// (or in real time), until the frame or time limit, the script's end, or SIGINT/SIGTERM (which a
// script run stops at its next step). Returns the process exit code: 0; 1 when a script step
// failed; INTERRUPTED when a script was stopped by a signal. The caller then destroys the scene
// as after any run.
int RunHeadless(Scene& scene, const HeadlessOptions& options, ScriptRunner::Screenshotter screenshotter, std::ostream& out);

}
