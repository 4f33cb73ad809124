/*
 * Steps a scene's frame loop without a window, either through a script or up to a frame or time
 * limit. A named script takes over the run: the limits and the real-time pacing then have no
 * effect. Both paths poll one flag that the signal handlers set, so the function returns normally
 * and the previous handlers are put back on the way out.
 */
#include "engine/backend/headless/HeadlessRunner.h"

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/services/Clipboard.h"
#include "engine/services/Device.h"
#include "engine/ui/FrameLoop.h"

#include <atomic>
#include <cmath>
#include <chrono>
#include <thread>
#include <csignal>
#include <iostream>

namespace Engine {

namespace {

// Process-wide, because a signal handler can reach no local state; each run clears it before use.
std::atomic<bool> interrupted = false;

void OnSignal(int) { interrupted = true; }

// SIGINT and SIGTERM end the run between frames instead of the process, so that the scene is
// destroyed as at any other end (its session stored, queued record writes finished).
class InterruptHandlers {
public:
    InterruptHandlers()
        : previousInt(std::signal(SIGINT, OnSignal))
        , previousTerm(std::signal(SIGTERM, OnSignal))
    {
    }
    ~InterruptHandlers()
    {
        std::signal(SIGINT, previousInt);
        std::signal(SIGTERM, previousTerm);
    }
    InterruptHandlers(const InterruptHandlers&) = delete;
    InterruptHandlers& operator=(const InterruptHandlers&) = delete;

private:
    void (*previousInt)(int);
    void (*previousTerm)(int);
};

}

int RunHeadless(Scene& scene, const HeadlessOptions& options, ScriptRunner::Screenshotter screenshotter, std::ostream& out)
{
    // A rate of zero or below falls back to 1/60 s; 50 fps gives steps of 0.02 s.
    float delta = options.fps > 0 ? 1.0f / options.fps : 1.0f / 60.0f;
    FrameLoop loop(scene);
    // Links leave no headless process: they are recorded for expect-url instead.
    Device::SetURLOpener(&Device::RecordOnly);
    // So is the clipboard: the process's own, for set-clipboard and expect-clipboard.
    Clipboard::SetSystem({});
    // Cleared before the handlers go in, so that a signal from an earlier run does not end this
    // one and one caught from now on is kept.
    interrupted = false;
    InterruptHandlers handlers;
    if (!options.script.empty()) {
        ScriptRunner runner(loop, delta, out);
        if (options.scale != 1 && screenshotter) {
            // 0 x 0 has to become the canvas size before scaling, since zero times the scale stays
            // zero: a 1080 x 1920 canvas at scale 2 gives 2160 x 3840.
            screenshotter = [inner = std::move(screenshotter), scale = options.scale](Scene& shown, const std::filesystem::path& file, int width, int height) {
                if (width <= 0 || height <= 0) {
                    width = int(std::lround(shown.canvasSize.x));
                    height = int(std::lround(shown.canvasSize.y));
                }
                return inner(shown, file, int(std::lround(float(width) * scale)), int(std::lround(float(height) * scale)));
            };
        }
        runner.SetScreenshotter(std::move(screenshotter));
        runner.SetOutputFolder(options.outputFolder);
        runner.SetStopRequest([] { return interrupted.load(); });
        auto result = runner.RunFile(options.script);
        // Tested before the result, because a stopped script also returns an error and would
        // otherwise exit with 1.
        if (interrupted)
            return INTERRUPTED;
        if (!result) {
            std::cerr << "script failed: " << result.GetError().message << '\n';
            return 1;
        }
        out << "script passed: " << options.script.filename().string() << '\n';
        return 0;
    }
    long long frames = options.frames;
    // A frame count wins over seconds. Adding 0.5 rounds to the nearest frame, so 0.5 s at 60 fps
    // is 30 frames; with both negative the count stays negative and the loop has no limit.
    if (frames < 0 && options.seconds >= 0)
        frames = (long long)(options.seconds / delta + 0.5);
    auto next = std::chrono::steady_clock::now();
    auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(delta));
    for (long long i = 0; (frames < 0 || i < frames) && !interrupted; ++i) {
        loop.Step(delta);
        if (options.realTime) {
            // Deadlines add up from the start rather than from each wake-up, so one late frame
            // does not delay all later ones.
            next += period;
            std::this_thread::sleep_until(next);
        }
    }
    return 0;
}

}
