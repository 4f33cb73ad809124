#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace Engine {

class FrameLoop;
class Scene;

// Runs automation scripts against a running scene, one step a line (docs/automation.md):
// press, type, drag, key, wait, frames, wait-network, expect-text, expect-visible, expect-hidden,
// expect-sound, expect-url, expect-scroll, expect-focus, dump, log, labels, watch, screenshot,
// scroll, scroll-to. A failing step stops the script with its line, the expected and the actual value.
class ScriptRunner {
public:
    // Renders the frame into `file` at width x height pixels; 0 x 0 is the scene's canvas size.
    using Screenshotter = std::function<Result<void>(Scene& scene, const std::filesystem::path& file, int width, int height)>;

    // The longest journeys are a few hundred lines; a larger file is refused unread.
    static constexpr std::size_t MAX_SIZE = 4 << 20;

    ScriptRunner(FrameLoop& loop, float frameDelta, std::ostream& out);

    void SetScreenshotter(Screenshotter screenshotter) { screenshot = std::move(screenshotter); }
    // Relative screenshot files are written here (default: the current folder).
    void SetOutputFolder(std::filesystem::path folder) { outputFolder = std::move(folder); }
    // Asked before each step; when it answers true the script stops there with an error that
    // says so (a headless run interrupted with Ctrl+C).
    void SetStopRequest(std::function<bool()> stop) { stopRequested = std::move(stop); }

    // The text of a script file: a regular file of at most MAX_SIZE bytes, or "cannot read the
    // script FILE: REASON" (a missing file, a folder, a pipe, a device, a file too large).
    static Result<std::string> ReadFile(const std::filesystem::path& file);
    Result<void> RunFile(const std::filesystem::path& file);
    Result<void> RunText(std::string_view text, std::string_view scriptName);
    Result<void> RunStep(std::string_view line);

private:
    Result<void> Step(std::string_view command, std::string_view argument);
    Result<void> Watch(std::string_view argument);
    // scroll-to PATH: brings the row at PATH of a virtual list into view, made and bound.
    Result<void> ScrollTo(std::string_view path);
    Result<void> Screenshot(const std::filesystem::path& name, int width = 0, int height = 0);
    // Simulated seconds since the runner was made, as "  1.50 s".
    std::string Clock() const;

    FrameLoop& loop;
    float frameDelta;
    std::ostream& out;
    Screenshotter screenshot;
    std::function<bool()> stopRequested;
    std::filesystem::path outputFolder = ".";
    bool firstFrameDone = false;
    long long firstFrame;
};

}
