#pragma once

#include "engine/core/Result.h"
#include "engine/scene/Math.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Engine {

class FrameLoop;
class Scene;

// Runs automation scripts against a running scene, one step a line (docs/automation.md). The steps
// are the rows of one table (Steps()); a failing step stops the script with its line, the expected
// and the actual value.
class ScriptRunner {
public:
    // One step of the script language: its name (the first word of a line), how a line writes it,
    // what it does (a Markdown sentence or two, the step list of docs/automation.md), and the
    // member that runs it with the rest of the line.
    struct StepRow {
        std::string_view name;
        std::string_view usage;
        std::string_view summary;
        Result<void> (ScriptRunner::*run)(std::string_view argument);
    };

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

    // Every step, in the order docs/automation.md lists them.
    static std::span<const StepRow> Steps();

private:
    Result<void> Step(std::string_view command, std::string_view argument);

    // The steps' handlers, one per row of Steps().
    Result<void> Press(std::string_view argument);
    Result<void> TypeText(std::string_view argument);
    // text TEXT: typed into the field being edited, with no pointer.
    Result<void> TypeKeys(std::string_view argument);
    Result<void> Drag(std::string_view argument);
    Result<void> Hold(std::string_view argument);
    // Lifts the finger a `hold` left down, where it was put down, then one frame.
    void Lift();
    Result<void> PressKey(std::string_view argument);
    Result<void> Wait(std::string_view argument);
    Result<void> Frames(std::string_view argument);
    Result<void> WaitNetwork(std::string_view argument);
    Result<void> ExpectText(std::string_view argument);
    Result<void> ExpectVisible(std::string_view argument);
    Result<void> ExpectHidden(std::string_view argument);
    Result<void> ExpectSound(std::string_view argument);
    Result<void> ExpectSpoken(std::string_view argument);
    Result<void> ExpectFocus(std::string_view argument);
    Result<void> ExpectUrl(std::string_view argument);
    Result<void> SetClipboard(std::string_view argument);
    Result<void> ExpectClipboard(std::string_view argument);
    Result<void> ExpectScroll(std::string_view argument);
    Result<void> Dump(std::string_view argument);
    Result<void> LogLine(std::string_view argument);
    Result<void> Labels(std::string_view argument);
    Result<void> Watch(std::string_view argument);
    Result<void> Screenshot(std::string_view argument);
    Result<void> Resize(std::string_view argument);
    Result<void> Scroll(std::string_view argument);
    // scroll-to PATH: brings the row at PATH of a virtual list into view, made and bound.
    Result<void> ScrollTo(std::string_view path);

    Result<void> ExpectShown(std::string_view path, bool wanted);
    Result<void> SaveScreenshot(const std::filesystem::path& name, int width = 0, int height = 0);
    // Simulated seconds since the runner was made, as "  1.50 s".
    std::string Clock() const;

    FrameLoop& loop;
    float frameDelta;
    std::ostream& out;
    Screenshotter screenshot;
    std::function<bool()> stopRequested;
    std::filesystem::path outputFolder = ".";
    bool firstFrameDone = false;
    // Where the finger of the last `hold` is down, until a step that acts lifts it.
    std::optional<Vector2> heldAt;
    long long firstFrame;
};

}
