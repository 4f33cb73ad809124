/*
 * Plays a text script against a running scene in simulated time, one step to a line. RunText cuts
 * and trims the lines, RunStep splits off the command word, and Step looks it up in the table from
 * Steps and calls the row's member function with the remaining text. Steps that send input go
 * through EventSystem and then run frames, so that the next line sees the result; the `expect-`
 * steps compare without running one. The first failure ends the script. Between lines the runner
 * remembers the frame its clock starts at, whether the first frame has run, and where a finger is
 * held down.
 */
#include "engine/automation/ScriptRunner.h"

#include "engine/assets/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Clipboard.h"
#include "engine/services/Device.h"
#include "engine/services/HttpClient.h"
#include "engine/services/RegularFile.h"
#include "engine/services/Speech.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualList.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>
#include <vector>

namespace Engine {

namespace {

// Carriage returns count as blanks, so a script with CRLF line ends runs like one with LF: "wait
// 1\r" becomes "wait 1". The result is a view into the caller's characters and lives no longer
// than they do.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// "\n" in a script stands for a line break.
std::string Unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both characters of the pair are consumed. A backslash before anything else, or as the
        // last character, is copied as it stands.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Cuts the first word from the rest and trims both: "type //Name  Ann Lee" gives "type" and
// "//Name  Ann Lee". Steps apply it again to the rest to take their arguments one by one, so a
// path followed by another argument can't hold a blank, while the last argument can. A single word
// leaves the second part empty, which callers read as an argument left out.
std::pair<std::string_view, std::string_view> SplitFirst(std::string_view text)
{
    text = Trim(text);
    auto space = text.find_first_of(" \t");
    if (space == std::string_view::npos)
        return { text, {} };
    return { text.substr(0, space), Trim(text.substr(space + 1)) };
}

// The whole text has to be the number: "5s" stops before the s and fails, and empty text fails
// too, because from_chars finds nothing to convert. from_chars also reads "inf" and "nan", hence
// the isfinite test. Negative values are refused because callers use the result as a duration, a
// frame count, a window size or a scroll share.
Result<double> ParseNumber(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return MakeError("'" + std::string(text) + "' is not a number of at least 0");
    return value;
}

// Like ParseNumber, but negative values pass, since a drag may go either way along each axis.
Result<float> ParseOffset(std::string_view text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return MakeError("'" + std::string(text) + "' is not a number of pixels");
    return value;
}

// For failure messages: a line break is written as the two characters that Unescape reads back, so
// the quoted text stays on one line.
std::string Quote(std::string_view text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "'";
}

// The order decides which text counts: an input field's content comes before a Text on the same
// object, and that before a Text found below it. The `text` field is returned as it is set,
// whereas VisibleLabels lists what PlainText() gives.
Result<std::string> LabelText(SceneObject& object)
{
    if (auto* field = object.GetComponent<InputField>())
        return field->GetText();
    if (auto* text = object.GetComponent<Text>())
        return text->text;
    if (auto* inner = object.GetComponentInChildren<Text>(true))
        return inner->text;
    return MakeError("'" + object.Path() + "' has no text label");
}

// A label's text on one line, line breaks shown as " / ".
std::string OneLine(std::string text)
{
    // The search resumes where the replacement went in. The inserted text holds no line break, so
    // the loop turns once for each break and ends.
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, " / ");
    return text;
}

// The visible, non-empty labels of a subtree with their paths, in tree order.
void VisibleLabels(const SceneObject& object, std::vector<std::pair<std::string, std::string>>& labels)
{
    // Stops the walk for the whole subtree, so nothing below an inactive object or a template is
    // listed. An object that passes here but fails IsVisible is left out alone: its children are
    // still walked, and each is tested for itself.
    if (!object.ActiveSelf() || object.IsTemplate())
        return;
    if (auto* text = object.GetComponent<Text>(); text && CanvasGroup::IsVisible(object)) {
        std::string plain = text->PlainText();
        if (!plain.empty())
            labels.emplace_back(object.Path(), OneLine(plain));
    }
    for (auto& child : object.Children())
        VisibleLabels(*child, labels);
}

// Pads the number to six characters so that times line up in the output: 3.5 becomes "  3.50 s",
// and 12.25 becomes " 12.25 s".
std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f s", seconds);
    return text;
}

Result<Key> ParseKey(std::string_view name)
{
    static const std::pair<std::string_view, Key> keys[] = {
        { "escape", Key::Escape },
        { "back", Key::Escape },
        { "space", Key::Space },
        { "backspace", Key::Backspace },
        { "enter", Key::Enter },
        { "tab", Key::Tab },
        { "shift-tab", Key::BackTab },
        { "left", Key::Left },
        { "right", Key::Right },
        { "up", Key::Up },
        { "down", Key::Down },
    };
    // Names match exactly, capitals included, so "Enter" is unknown. "escape" and "back" are two
    // names for one key.
    for (auto& [keyName, key] : keys) {
        if (keyName == name)
            return key;
    }
    return MakeError("unknown key '" + std::string(name) + "'");
}

}

// The loop may have run frames before the script starts, so its present count is noted as the zero
// of the script's clock.
ScriptRunner::ScriptRunner(FrameLoop& loop, float frameDelta, std::ostream& out)
    : loop(loop)
    , frameDelta(frameDelta)
    , out(out)
    , firstFrame(loop.FrameCount())
{
}

// Simulated time is the number of frames times their length, so 90 frames of 1/60 s read as 1.50 s
// however long the machine took to run them.
std::string ScriptRunner::Clock() const { return Seconds(double(loop.FrameCount() - firstFrame) * frameDelta); }

Result<std::string> ScriptRunner::ReadFile(const std::filesystem::path& file)
{
    return RegularFile::Read(file, MAX_SIZE, "the script");
}

Result<void> ScriptRunner::RunFile(const std::filesystem::path& file)
{
    auto text = KELVARA_TRY(ReadFile(file));
    // Messages name the script by its file name without the folders.
    return RunText(text, file.filename().string());
}

Result<void> ScriptRunner::RunText(std::string_view text, std::string_view scriptName)
{
    int lineNumber = 0;
    while (!text.empty()) {
        auto newline = text.find('\n');
        // On the last line `newline` is npos: substr then takes all that is left, and the text
        // becomes empty, which ends the loop. The last line therefore needs no line break after
        // it.
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        // Counted before blank lines and `#` comments are skipped, so a message gives the line
        // number that an editor shows.
        ++lineNumber;
        auto trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        // The scene's first frame (Start, first Update, layout) runs before the first step, so
        // the step sees labels and positions as a user would.
        if (!firstFrameDone) {
            loop.Step(frameDelta);
            // Remembered in the runner and not in this call, so a second script played by the same
            // runner gets no extra first frame. With frames of 1/60 s, that first frame puts a new
            // runner's clock at 0.02 s before its first step acts.
            firstFrameDone = true;
        }
        // Asked before each step, not within one: a step that has begun is finished first. Without
        // a stopRequested function the script runs on to its end or its first failure.
        if (stopRequested && stopRequested())
            return MakeError(std::string(scriptName) + ":" + std::to_string(lineNumber) + ": interrupted before " + std::string(trimmed));
        // The message has the place and the step on its first line and the cause, indented, on the
        // second. Returning here leaves the remaining lines unplayed.
        if (auto result = RunStep(trimmed); !result)
            return MakeError(std::string(scriptName) + ":" + std::to_string(lineNumber) + ": " + std::string(trimmed) + "\n  " + result.GetError().message);
    }
    // A `hold` near the end of the script may have no later step that lets go, so the finger is
    // lifted here, which runs one more frame.
    if (heldAt)
        Lift();
    return {};
}

Result<void> ScriptRunner::RunStep(std::string_view line)
{
    auto [command, argument] = SplitFirst(line);
    return Step(command, argument);
}

// Ties each command name to its usage, its description and the member function that runs it. Step
// knows no other commands, so a new step needs a row here, and an edit to a row's text also
// changes the document written from it.
std::span<const ScriptRunner::StepRow> ScriptRunner::Steps()
{
    // In the order of the step list of docs/automation.md, which is written from this table
    // (`make steps-doc`).
    static constexpr StepRow steps[] = {
        { "press", "press PATH",
            "a pointer press and release at the centre of the widget, then one frame. Fails when the "
            "object is not visible, is not interactable, or something above it takes the press",
            &ScriptRunner::Press },
        { "type", "type PATH TEXT",
            "presses the input field (focusing it) and types the UTF-8 text, then one frame",
            &ScriptRunner::TypeText },
        { "text", "text TEXT",
            "types the UTF-8 text as from a keyboard into the field being edited (`enter` on a focused "
            "field starts editing it), then one frame. Fails when no field is being edited",
            &ScriptRunner::TypeKeys },
        { "drag", "drag PATH DX DY",
            "a finger put down at the centre of the widget (with the checks of `press`), moved by DX, DY "
            "canvas pixels over eight frames and lifted, then one frame: it sets a slider (`drag "
            "//SoundPanel/Volume 156 0` moves the volume from 50 to 70) or scrolls the scroll view under "
            "it (a negative DY shows what is below)",
            &ScriptRunner::Drag },
        { "hold", "hold PATH SECONDS",
            "a finger put down at the centre of the widget (with the checks of `press`) and held for "
            "SECONDS of simulated time, so that `screenshot` shows the widget held. The finger stays down "
            "through the `screenshot` and `expect-` steps that follow; the next other step (or the "
            "script's end) first lifts it where it went down, which ends the press as `press` does",
            &ScriptRunner::Hold },
        { "key", "key NAME",
            "the key goes down for one frame, as from a keyboard: `escape` (the back key: closes the open "
            "cancelable dialogs and the open study reader, and does nothing else), `space` (the visible "
            "page's play control), `enter` (the focused widget, or ends editing a field), `backspace`, "
            "`tab` and `shift-tab` (the keyboard focus walks the widgets a pointer could press now, in "
            "reading order), `left`, `right`, `up`, `down` (the focus moves to the nearest widget that "
            "way, those in its row or column first; `left` and `right` step a focused slider by a "
            "twentieth instead, `up` and `down` scroll the focused widget's list or reader while it can "
            "scroll that way and nothing further lies that way in its view, and step a focused pattern "
            "field). When the focused widget is hidden or covered (a dialog opens or closes, the next tip "
            "shows), the focus goes at the frame's end to the nearest widget a pointer could press, in "
            "what now lies where it was",
            &ScriptRunner::PressKey },
        { "wait", "wait SECONDS",
            "runs frames until that much simulated time has passed",
            &ScriptRunner::Wait },
        { "frames", "frames N",
            "runs N frames",
            &ScriptRunner::Frames },
        { "wait-network", "wait-network [SECONDS]",
            "runs frames until no HTTP request is pending (every started request has had its callback), "
            "for at most SECONDS of real time (default 10). Each frame waits up to its own length for the "
            "network, so simulated time runs no faster than real time meanwhile. Fails with the count and "
            "the requests still out: `1 network request(s) still pending after 10 s: GET "
            "http://127.0.0.1:8787/players.json`",
            &ScriptRunner::WaitNetwork },
        { "expect-text", "expect-text PATH TEXT",
            "the text of the object's label (its `Text`, input field, or first label below it) is exactly "
            "TEXT",
            &ScriptRunner::ExpectText },
        { "expect-visible", "expect-visible PATH",
            "the object and its parents are active and every canvas group on it or above it has an alpha "
            "above zero",
            &ScriptRunner::ExpectVisible },
        { "expect-hidden", "expect-hidden PATH",
            "the opposite",
            &ScriptRunner::ExpectHidden },
        { "expect-sound", "expect-sound CLIP",
            "the clip (a resource path such as `sounds/chimes/breath`) played since the last "
            "`expect-sound`",
            &ScriptRunner::ExpectSound },
        { "expect-spoken", "expect-spoken TEXT",
            "with self-voicing on (`--speak`, `//Settings/SpeakInterface`), the interface said exactly "
            "TEXT (`Play, button`, `Inhale`) since what the last `expect-spoken` matched; what was said "
            "after this utterance stays to be matched next, so a run of steps checks an order. Headless "
            "runs record what the voice would say. Fails with what was said: `expected 'Hold' to be "
            "spoken, got 'Inhale', 'Exhale'`",
            &ScriptRunner::ExpectSpoken },
        { "expect-focus", "expect-focus PATH",
            "the keyboard focus is on the object (`none`: nothing has it; nothing does until the first "
            "`tab` or arrow)",
            &ScriptRunner::ExpectFocus },
        { "expect-url", "expect-url TEXT",
            "the last URL the application opened (a `mailto:` link, a store page) is exactly TEXT. "
            "Headless runs open nothing: they only record the link",
            &ScriptRunner::ExpectUrl },
        { "set-clipboard", "set-clipboard TEXT",
            "puts TEXT on the clipboard, as another program would (headless runs have a clipboard of "
            "their own)",
            &ScriptRunner::SetClipboard },
        { "expect-clipboard", "expect-clipboard TEXT",
            "the clipboard holds exactly TEXT (a pattern line the application copied, say)",
            &ScriptRunner::ExpectClipboard },
        { "expect-scroll", "expect-scroll PATH POSITION",
            "the scroll view's content is moved up by POSITION: `top`, `bottom` (its end, so there was "
            "something to scroll) or whole pixels. Fails with the offset and the end: `expected the "
            "scroll at bottom, got 300 px of 700`",
            &ScriptRunner::ExpectScroll },
        { "dump", "dump [PATH]",
            "prints the subtree (all of the scene without PATH) as JSON in the scene format, with "
            "rectangles and field values (see docs/scene-format.md, Dumps)",
            &ScriptRunner::Dump },
        { "log", "log TEXT",
            "prints TEXT",
            &ScriptRunner::LogLine },
        { "labels", "labels [PATH]",
            "prints every visible, non-empty label of the subtree (all of the scene without PATH), one "
            "line each: the simulated time, the object's path and its text, line breaks shown as ` / `",
            &ScriptRunner::Labels },
        { "watch", "watch PATH for SECONDS [until PATH2] [screenshot PREFIX after DELAY]",
            "runs frames for up to SECONDS, printing the label's text at the start and at every change, "
            "with the simulated time and how long the previous text lasted. With `until`, it stops once "
            "PATH2 is visible and fails when PATH2 has not shown within SECONDS. With `screenshot`, it "
            "saves PREFIX`NN.png` DELAY seconds after change NN (01, 02, ...)",
            &ScriptRunner::Watch },
        { "screenshot", "screenshot FILE.png [WIDTHxHEIGHT]",
            "renders the current frame (software rendering, no display needed) to a PNG and prints its "
            "file with the simulated time; a relative FILE goes to `--screenshot-dir`, else to the "
            "`screenshots/<language>/` folder of the data directory (`screenshots/en/`, "
            "`screenshots/ru/`). It is the size of the canvas of the window's layout (1080x1920 tall, "
            "1920x1080 after `resize` to a wide window). With a size (`450x800`) the canvas is drawn as a "
            "window of that size shows it; a size of the other shape fails (`resize` first). A run with `--scale S` takes S times the pixels each way, text rendered at S times its size",
            &ScriptRunner::Screenshot },
        { "resize", "resize WIDTH HEIGHT",
            "the window the script plays in becomes WIDTH x HEIGHT pixels, as when a person drags its "
            "edge, then one frame: a window wider than tall shows the desktop layout (the tab rail at the "
            "left), another one the phone layout. The page, the scroll positions and a running training "
            "stay as they are. A script starts in a tall window",
            &ScriptRunner::Resize },
        { "scroll", "scroll PATH POSITION",
            "moves the scroll view on PATH to POSITION, from 0 (top, or left) to 1 (bottom, or right), as "
            "a drag would, then one frame: `scroll //StudyReader 1` shows an article's end",
            &ScriptRunner::Scroll },
        { "scroll-to", "scroll-to PATH",
            "brings the row at PATH of a virtual list into view by the least scroll, then one frame: rows "
            "of the players list, the study list, the level list and the chart exist only while they are in "
            "view (and a few beyond), so a row further down is found by name once scrolled to: `scroll-to "
            "//Players/alice`. Fails when PATH's parent is not a virtual list's content or the list has no "
            "row of that name",
            &ScriptRunner::ScrollTo },
    };
    // The table is static, so the span stays valid after the call.
    return steps;
}

// The lift comes before the name is looked up. That has two effects: `log`, `dump` and `labels`
// let go as well, so a dump after a `hold` shows the widget released, and an unknown command ends
// the hold before it fails. The lift also runs a frame, so the step that follows it starts one
// frame later.
Result<void> ScriptRunner::Step(std::string_view command, std::string_view argument)
{
    // Looking at a held widget keeps it held; anything else a user does first lets go.
    if (heldAt && command != "screenshot" && !command.starts_with("expect-"))
        Lift();
    for (const StepRow& step : Steps()) {
        if (step.name == command)
            return (this->*step.run)(argument);
    }
    return MakeError("unknown step '" + std::string(command) + "'");
}

Result<void> ScriptRunner::Press(std::string_view argument)
{
    Scene& scene = loop.GetScene();
    auto* target = KELVARA_TRY(scene.Find(argument));
    KELVARA_TRY_VOID(EventSystem::Press(scene, *target));
    // The frame lets the scene react to the press before the next line looks at it. A target that
    // isn't found or can't be pressed returns above, without running a frame.
    loop.Step(frameDelta);
    return {};
}

Result<void> ScriptRunner::TypeText(std::string_view argument)
{
    Scene& scene = loop.GetScene();
    // The text is all that follows the path, trimmed at its ends but with inner blanks kept:
    // "//Name  Ann  Lee" types "Ann  Lee".
    auto [path, text] = SplitFirst(argument);
    auto* target = KELVARA_TRY(scene.Find(path));
    KELVARA_TRY_VOID(EventSystem::Type(scene, *target, Unescape(text)));
    loop.Step(frameDelta);
    return {};
}

Result<void> ScriptRunner::TypeKeys(std::string_view argument)
{
    // This is the field being edited, which is not the same as the keyboard focus that
    // `expect-focus` reads: a field can have that focus without being edited, and then this step
    // fails.
    if (!EventSystem::Focused())
        return MakeError("no field is being edited (press enter on a focused field first)");
    EventSystem::TypeText(Unescape(argument));
    loop.Step(frameDelta);
    return {};
}

Result<void> ScriptRunner::Drag(std::string_view argument)
{
    // A finger put down at the widget's centre and moved by DX, DY canvas pixels over a few
    // frames, as a slider is set or a list is scrolled.
    Scene& scene = loop.GetScene();
    auto [path, rest] = SplitFirst(argument);
    auto [dxText, dyText] = SplitFirst(rest);
    // One test covers both offsets: when DX is missing too, `rest` is empty and so is what
    // SplitFirst makes of it.
    if (dyText.empty())
        return MakeError("write 'drag PATH DX DY'");
    // The offsets, the target and the press point are all settled before the finger goes down, so
    // a mistake in the script can't leave a press half done.
    Vector2 delta { KELVARA_TRY(ParseOffset(dxText)), KELVARA_TRY(ParseOffset(dyText)) };
    auto* target = KELVARA_TRY(scene.Find(path));
    Vector2 start = KELVARA_TRY(EventSystem::PressPoint(scene, *target));
    constexpr int MOVES = 8;
    EventSystem::PointerDown(scene, start);
    // Each turn runs a frame and then moves, so the first frame sees the finger resting where it
    // went down. Positions are computed from the start rather than added up: a DX of 156 gives
    // 19.5, 39, 58.5 and so on, and the last move lands exactly on 156.
    for (int move = 1; move <= MOVES; ++move) {
        loop.Step(frameDelta);
        EventSystem::PointerMove(scene, start + delta * (float(move) / MOVES));
    }
    // The finger is already at this point and no frame has run since, so the release adds no
    // movement of its own.
    EventSystem::PointerUp(scene, start + delta);
    loop.Step(frameDelta);
    return {};
}

Result<void> ScriptRunner::Hold(std::string_view argument)
{
    Scene& scene = loop.GetScene();
    auto [path, secondsText] = SplitFirst(argument);
    if (secondsText.empty())
        return MakeError("write 'hold PATH SECONDS'");
    double seconds = KELVARA_TRY(ParseNumber(secondsText));
    auto* target = KELVARA_TRY(scene.Find(path));
    Vector2 point = KELVARA_TRY(EventSystem::PressPoint(scene, *target));
    EventSystem::PointerDown(scene, point);
    // Tells Step and RunText that a finger is down and where to lift it. It is set once nothing
    // more can fail, so it stands for a press that was really sent. A second `hold` finds it
    // empty, because Step lifts the earlier finger first.
    heldAt = point;
    loop.RunFor(float(seconds), frameDelta);
    return {};
}

// Precondition: heldAt is set. It is read here without a test, and both callers, RunText and Step,
// test it first. Clearing it keeps the same finger from being lifted twice.
void ScriptRunner::Lift()
{
    EventSystem::PointerUp(loop.GetScene(), *heldAt);
    heldAt.reset();
    loop.Step(frameDelta);
}

Result<void> ScriptRunner::PressKey(std::string_view argument)
{
    // Resolved first, so an unknown name sends no key and runs no frame.
    Key key = KELVARA_TRY(ParseKey(argument));
    EventSystem::KeyDown(loop.GetScene(), key);
    loop.Step(frameDelta);
    return {};
}

Result<void> ScriptRunner::Wait(std::string_view argument)
{
    // Text after the number is refused, so "wait 2 s" fails instead of waiting two seconds.
    double seconds = KELVARA_TRY(ParseNumber(argument));
    loop.RunFor(float(seconds), frameDelta);
    return {};
}

Result<void> ScriptRunner::Frames(std::string_view argument)
{
    double count = KELVARA_TRY(ParseNumber(argument));
    // The count is cut to a whole number: "frames 2.9" runs two frames and "frames 0.5" none.
    for (long long i = 0; i < (long long)count; ++i)
        loop.Step(frameDelta);
    return {};
}

Result<void> ScriptRunner::WaitNetwork(std::string_view argument)
{
    // A limit of 0 puts the deadline at once in the past: the step then passes if no request is
    // pending and fails if one is, without running a frame.
    double limit = argument.empty() ? 10.0 : KELVARA_TRY(ParseNumber(argument));
    HttpClient& http = HttpClient::Shared();
    // Real time from the steady clock, which a change of the system's time doesn't move. Simulated
    // time plays no part in the limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
    while (http.PendingCount() > 0) {
        // Cut to whole milliseconds, so with less than one millisecond left the step gives up.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            std::string requests;
            for (auto& request : http.PendingRequests())
                requests += (requests.empty() ? "" : ", ") + request;
            // A stream writes the limit as "10", where std::to_string would write "10.000000".
            std::ostringstream seconds;
            seconds << limit;
            return MakeError(std::to_string(http.PendingCount()) + " network request(s) still pending after " + seconds.str() + " s: " + requests);
        }
        // Each frame waits up to its own length for the network, so simulated time runs no
        // faster than real time while a request is out.
        auto frame = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(frameDelta));
        // The shorter of the two, so that the last wait doesn't overrun the limit: a frame of 1/60
        // s counts as 16 ms, but with 5 ms left it waits for at most 5.
        http.WaitForCompletion(std::min(frame, left));
        loop.Step(frameDelta);
    }
    return {};
}

Result<void> ScriptRunner::ExpectText(std::string_view argument)
{
    auto [path, expected] = SplitFirst(argument);
    auto* target = KELVARA_TRY(loop.GetScene().Find(path));
    std::string actual = KELVARA_TRY(LabelText(*target));
    // The expected text comes trimmed from SplitFirst, so blanks at the end of a script line don't
    // count. With no TEXT at all, the label has to be empty.
    std::string wanted = Unescape(expected);
    if (actual != wanted)
        return MakeError("expected " + Quote(wanted) + ", got " + Quote(actual));
    return {};
}

Result<void> ScriptRunner::ExpectVisible(std::string_view argument) { return ExpectShown(argument, true); }

Result<void> ScriptRunner::ExpectHidden(std::string_view argument) { return ExpectShown(argument, false); }

// Serves both visibility steps. A path that names no object is a failure for either, so
// `expect-hidden` doesn't pass just because the object doesn't exist.
Result<void> ScriptRunner::ExpectShown(std::string_view path, bool wanted)
{
    auto* target = KELVARA_TRY(loop.GetScene().Find(path));
    bool visible = CanvasGroup::IsVisible(*target);
    if (visible != wanted)
        return MakeError(std::string("expected ") + (wanted ? "visible" : "hidden") + ", got " + (visible ? "visible" : "hidden"));
    return {};
}

Result<void> ScriptRunner::ExpectSound(std::string_view argument)
{
    // The clip must have played since the last expect-sound; the record starts again after.
    for (auto& play : AudioOutput::Recorded()) {
        if (play.clip == argument) {
            // The whole record goes, including what played after the match: with A and then B
            // recorded, "expect-sound A" passes and an "expect-sound B" right after it fails
            // unless B plays again. `expect-spoken` differs in this. The return has to follow at
            // once, since clearing destroys the element `play` refers to. A failed step leaves the
            // record as it was.
            AudioOutput::ClearRecorded();
            return {};
        }
    }
    std::string played;
    for (auto& play : AudioOutput::Recorded())
        played += (played.empty() ? "" : ", ") + play.clip;
    return MakeError("expected the clip '" + std::string(argument) + "' to play, got " + (played.empty() ? "no sound" : played));
}

Result<void> ScriptRunner::ExpectSpoken(std::string_view argument)
{
    // Said since the last match; what was said after this one stays to be checked, in order.
    std::string wanted = Unescape(argument);
    const auto& recorded = Speech::Recorded();
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        if (recorded[i].text == wanted) {
            // With 'Inhale', 'Hold' and 'Exhale' said, a match on 'Hold' is at i = 1 and forgets
            // the first two: 'Exhale' can still be matched, 'Inhale' no longer. Without a match
            // nothing is forgotten.
            Speech::ForgetFirst(i + 1);
            return {};
        }
    }
    std::string said;
    for (auto& utterance : Speech::Recorded())
        said += (said.empty() ? "" : ", ") + Quote(utterance.text);
    return MakeError("expected " + Quote(wanted) + " to be spoken, got " + (said.empty() ? std::string("nothing") : said));
}

Result<void> ScriptRunner::ExpectFocus(std::string_view argument)
{
    // The keyboard's widget: the object named, or "none".
    Selectable* focus = KeyboardFocus::Current();
    std::string actual = focus ? focus->Object().Path() : "none";
    // Handled before the scene is searched, so the word is not taken for an object's path.
    if (argument == "none")
        return focus ? MakeError("expected no keyboard focus, got '" + actual + "'") : Result<void> {};
    auto* target = KELVARA_TRY(loop.GetScene().Find(argument));
    // Compares the objects themselves rather than their paths, so another object with an equal
    // path would not pass.
    if (!focus || &focus->Object() != target)
        return MakeError("expected the keyboard focus on '" + target->Path() + "', got " + (focus ? "'" + actual + "'" : "none"));
    return {};
}

Result<void> ScriptRunner::ExpectUrl(std::string_view argument)
{
    std::string actual = Device::LastOpenedURL();
    if (actual != argument)
        return MakeError("expected the last opened URL " + Quote(argument) + ", got " + (actual.empty() ? std::string("no URL") : Quote(actual)));
    return {};
}

Result<void> ScriptRunner::SetClipboard(std::string_view argument)
{
    // Neither clipboard step unescapes its text: "\n" is stored and compared as a backslash and an
    // n, unlike in `type` and `expect-text`.
    Clipboard::SetText(std::string(argument));
    return {};
}

Result<void> ScriptRunner::ExpectClipboard(std::string_view argument)
{
    std::string actual = Clipboard::GetText();
    if (actual != argument)
        return MakeError("expected the clipboard to hold " + Quote(argument) + ", got " + (actual.empty() ? std::string("no text") : Quote(actual)));
    return {};
}

Result<void> ScriptRunner::ExpectScroll(std::string_view argument)
{
    // How far a scroll view's content is moved up: "top", "bottom" (scrolled to its end, so
    // there was something to scroll) or whole pixels.
    auto [path, expected] = SplitFirst(argument);
    auto* target = KELVARA_TRY(loop.GetScene().Find(path));
    auto* scroll = target->GetComponent<ScrollView>();
    if (!scroll)
        return MakeError("'" + target->Path() + "' is not a scroll view");
    // Both values are rounded to whole pixels before they are compared, so content resting at
    // 299.7 of 300 counts as being at the bottom, and an offset of 0.3 as being at the top.
    long offset = std::lround(scroll->Offset().y);
    long end = std::lround(scroll->MaxOffset().y);
    std::string actual = std::to_string(offset) + " px of " + std::to_string(end);
    bool matches = false;
    // Anything other than the two words is compared as text with the rounded offset: "300" matches
    // an offset of 300, but "300.0" and "+300" don't. A misspelled word therefore ends in the
    // ordinary mismatch message.
    if (expected == "top")
        matches = offset == 0;
    else if (expected == "bottom")
        matches = end > 0 && offset == end;
    else
        matches = std::to_string(offset) == expected;
    if (!matches)
        return MakeError("expected the scroll at " + std::string(expected) + ", got " + actual);
    return {};
}

Result<void> ScriptRunner::Dump(std::string_view argument)
{
    Scene& scene = loop.GetScene();
    SceneObject* target = &scene.Root();
    if (!argument.empty())
        target = KELVARA_TRY(scene.Find(argument));
    out << SceneLoader::Dump(*target).dump(2) << '\n';
    return {};
}

Result<void> ScriptRunner::LogLine(std::string_view argument)
{
    out << argument << '\n';
    return {};
}

Result<void> ScriptRunner::Labels(std::string_view argument)
{
    Scene& scene = loop.GetScene();
    SceneObject* target = &scene.Root();
    if (!argument.empty())
        target = KELVARA_TRY(scene.Find(argument));
    std::vector<std::pair<std::string, std::string>> labels;
    // No frame runs while labels are gathered and printed, so all lines of one step carry the same
    // time.
    VisibleLabels(*target, labels);
    for (auto& [path, text] : labels)
        out << Clock() << "  " << path << ": " << text << '\n';
    return {};
}

Result<void> ScriptRunner::Screenshot(std::string_view argument)
{
    // screenshot FILE [WIDTHxHEIGHT]: another size draws the canvas as a window of that size would.
    auto [name, size] = SplitFirst(argument);
    if (size.empty())
        return SaveScreenshot(std::filesystem::path(name));
    auto cross = size.find('x');
    int width = 0, height = 0;
    // from_chars stops at the first character that doesn't belong to the number, so reaching the
    // end is tested too: it refuses "450x800px" and "450 x 800".
    auto whole = [](std::string_view digits, int& value) {
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size();
    };
    // The tests run left to right: without an "x" the first one fails and the position is not used
    // to cut the text. A negative size such as "-5x800" parses and is refused by the range test
    // below.
    bool parsed = cross != std::string_view::npos && whole(size.substr(0, cross), width) && whole(size.substr(cross + 1), height);
    if (!parsed || width <= 0 || height <= 0)
        return MakeError("a screenshot size is WIDTHxHEIGHT in pixels, such as 450x800, got " + std::string(size));
    // A window of the other shape would show the other layout, which this frame has not laid out.
    Scene& scene = loop.GetScene();
    // A scene without a wideCanvasSize has no wide layout, so each size counts as tall there. A
    // square counts as tall as well, since the width has to exceed the height.
    bool wide = scene.wideCanvasSize && width > height;
    if (wide != (scene.Shape() == CanvasShape::Wide))
        return MakeError("a " + std::string(size) + " window shows the " + (wide ? "wide" : "tall") + " layout and the script's window the "
            + (wide ? "tall" : "wide") + " one: write 'resize " + std::to_string(width) + " " + std::to_string(height) + "' first");
    return SaveScreenshot(std::filesystem::path(name), width, height);
}

Result<void> ScriptRunner::Resize(std::string_view argument)
{
    auto [widthText, heightText] = SplitFirst(argument);
    double width = KELVARA_TRY(ParseNumber(widthText));
    double height = KELVARA_TRY(ParseNumber(heightText));
    // ParseNumber lets 0 and fractions through, so the range is set here: 0.5 is refused and 800.5
    // accepted. A missing height has already failed in ParseNumber, with its message about
    // numbers.
    if (width < 1 || height < 1 || width > 100000 || height > 100000)
        return MakeError("a window is WIDTH HEIGHT pixels, from 1 to 100000 each, got '" + std::string(argument) + "'");
    loop.GetScene().FitWindow({ float(width), float(height) });
    loop.Step(frameDelta);
    return {};
}

Result<void> ScriptRunner::Scroll(std::string_view argument)
{
    Scene& scene = loop.GetScene();
    auto [path, position] = SplitFirst(argument);
    auto* target = KELVARA_TRY(scene.Find(path));
    auto* scroll = target->GetComponent<ScrollView>();
    if (!scroll)
        return MakeError("'" + target->Path() + "' has no scroll view");
    double share = KELVARA_TRY(ParseNumber(position));
    if (share < 0 || share > 1)
        return MakeError("a scroll position goes from 0 (top) to 1 (bottom), got " + std::string(position));
    // Laid out first, so that the bottom is the bottom of the current content.
    LayoutRebuilder::RebuildAll(scene.Root());
    // Both axes get the same share, because the step takes one number whether the view scrolls
    // down or sideways.
    scroll->SetNormalizedPosition({ float(share), float(share) });
    loop.Step(frameDelta);
    return {};
}

Result<void> ScriptRunner::SaveScreenshot(const std::filesystem::path& name, int width, int height)
{
    // The drawing is done by a callable supplied from outside, and a build may have none. The
    // shots of `watch` pass through this test as well, so there the failure comes with the first
    // shot due, not when the step is read.
    if (!screenshot)
        return MakeError("screenshots need the build with the SDL front end");
    std::filesystem::path file = name.is_relative() ? outputFolder / name : name;
    KELVARA_TRY_VOID(screenshot(loop.GetScene(), file, width, height));
    // Printed after the save has succeeded, with the folder that was put before a relative name.
    out << Clock() << "  screenshot " << file.string() << '\n';
    return {};
}

// watch PATH for SECONDS [until PATH] [screenshot PREFIX after SECONDS]
Result<void> ScriptRunner::ScrollTo(std::string_view path)
{
    // A row out of view has no object: it is looked for among the names of the list's rows.
    Scene& scene = loop.GetScene();
    VirtualList* list = nullptr;
    std::string name;
    // A row in view has an object whose parent leads to the list. For a row without one, the list
    // has to be found from the path, and the row from its name in that list.
    if (auto found = scene.Find(path)) {
        SceneObject& row = **found;
        list = row.Parent() ? VirtualList::Of(*row.Parent()) : nullptr;
        // The parent must be the list's own content object. Something else in the list, such as a
        // label inside a row, is refused even when a list is found for it.
        if (!list || list->content.get() != &row.Parent()->transform)
            return MakeError("'" + row.Path() + "' is not a row of a virtual list");
        name = row.name;
    } else {
        auto slash = path.rfind('/');
        name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
        // "//Players/alice" gives the parent "//Players". "//Study30" is cut at its second slash
        // and leaves "/", and a name without a slash leaves nothing: both cases mean a search
        // through the scene's lists.
        std::string_view parentPath = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        if (parentPath.empty() || parentPath == "/") {
            // "//Study30": the one virtual list of the scene with a row of that name.
            for (auto* candidate : scene.Root().GetComponentsInChildren<VirtualList>(true)) {
                if (!candidate->IndexOf(name))
                    continue;
                // The search goes on after the first match to find this out: with two candidates
                // the step fails instead of taking whichever comes first in the tree.
                if (list)
                    return MakeError("several virtual lists have a row named '" + name + "'");
                list = candidate;
            }
            if (!list)
                return MakeError(found.GetError().message + ", and no virtual list has a row of that name");
        } else {
            auto* parent = KELVARA_TRY(scene.Find(parentPath));
            list = VirtualList::Of(*parent);
            if (!list)
                return MakeError(found.GetError().message + ", and '" + parent->Path() + "' holds no virtual list");
        }
    }
    // The search by name alone has made sure of the row already. A list found through a given
    // parent has not been asked yet, so the name can still be missing here.
    auto index = list->IndexOf(name);
    if (!index)
        return MakeError("the virtual list '" + list->Object().Path() + "' has no row named '" + name + "'");
    list->ScrollTo(*index);
    loop.Step(frameDelta);
    // The frame lets the list make the objects of the rows now in view. The path is then looked up
    // again, so the step fails if later steps still couldn't find the row by it.
    KELVARA_TRY(scene.Find(path));
    return {};
}

Result<void> ScriptRunner::Watch(std::string_view argument)
{
    Scene& scene = loop.GetScene();
    auto [path, rest] = SplitFirst(argument);
    auto* label = KELVARA_TRY(scene.Find(path));
    // -1 stands for a part that wasn't given. ParseNumber refuses negative numbers, so no value
    // from the script can be mistaken for it, and 0 remains a valid time.
    double limit = -1, shotDelay = -1;
    std::string untilPath, shotPrefix;
    // The parts may come in any order, and a repeated one replaces the earlier. Each turn takes a
    // word and its value and leaves the rest for the next; `screenshot` takes two words more. Each
    // turn shortens `rest` or returns an error, so the loop ends.
    while (!rest.empty()) {
        auto [word, afterWord] = SplitFirst(rest);
        auto [value, afterValue] = SplitFirst(afterWord);
        if (value.empty())
            return MakeError("'" + std::string(word) + "' needs a value");
        if (word == "for") {
            limit = KELVARA_TRY(ParseNumber(value));
            rest = afterValue;
        } else if (word == "until") {
            untilPath = std::string(value);
            rest = afterValue;
        } else if (word == "screenshot") {
            shotPrefix = std::string(value);
            auto [after, afterAfter] = SplitFirst(afterValue);
            auto [delay, remaining] = SplitFirst(afterAfter);
            if (after != "after" || delay.empty())
                return MakeError("write 'screenshot PREFIX after SECONDS'");
            shotDelay = KELVARA_TRY(ParseNumber(delay));
            rest = remaining;
        } else {
            return MakeError("unknown part '" + std::string(word) + "' (for, until, screenshot)");
        }
    }
    if (limit < 0)
        return MakeError("write 'watch PATH for SECONDS'");
    // Looked up before the first frame, so a mistyped path fails at once instead of after the
    // whole watch.
    SceneObject* until = untilPath.empty() ? nullptr : KELVARA_TRY(scene.Find(untilPath));
    // Without `until` this stays false, and the time limit alone ends the loop.
    auto done = [&] { return until && CanvasGroup::IsVisible(*until); };

    // The time that Clock prints, as a number to calculate with.
    auto now = [&] { return double(loop.FrameCount() - firstFrame) * frameDelta; };
    double end = now() + limit, changedAt = now(), shotAt = -1;
    std::string text;
    int changes = 0;
    while (!done() && now() < end) {
        std::string current = OneLine(KELVARA_TRY(LabelText(*label)));
        // `text` starts out empty, so the first turn needs its own condition: a label that is
        // empty at the start is printed too. That first text counts as change 1.
        if (changes == 0 || current != text) {
            ++changes;
            out << Clock() << "  change " << changes << ": " << current;
            if (changes > 1)
                out << "  (" << text << " lasted " << Seconds(now() - changedAt) << ")";
            out << '\n';
            text = current;
            changedAt = now();
            // A new change replaces a shot that is still due: with a delay of 0.5 s, a text that
            // lasts 0.3 s gets no screenshot, and the delay starts again for the next text.
            shotAt = shotDelay >= 0 ? now() + shotDelay : -1;
        }
        // Half a frame of slack picks the frame nearest to the due time despite rounding. With
        // frames of 0.02 s and a shot due at 1.00 s, a clock at 0.9999 takes it, while the frame
        // before, at 0.98, is still too early.
        if (shotAt >= 0 && now() >= shotAt - frameDelta / 2) {
            char number[16];
            // The number is that of the change, not of the shot, so the third change gives "03"
            // even if the second was too short for a screenshot.
            std::snprintf(number, sizeof number, "%02d", changes);
            KELVARA_TRY_VOID(SaveScreenshot(shotPrefix + number + ".png"));
            // One shot for each change: without this, the following frames would save the same
            // file again.
            shotAt = -1;
        }
        loop.Step(frameDelta);
    }
    // Asked once more, because the frame that used up the time may also be the one in which the
    // object appeared, which counts as success.
    if (until && !done())
        return MakeError("expected '" + untilPath + "' to show within " + Seconds(limit) + ", it did not");
    // The last text has no later change to report how long it lasted, so the closing line does,
    // counted up to now.
    out << Clock() << "  " << (until ? "'" + untilPath + "' shown" : std::string("watched")) << " after " << changes << " changes  ("
        << text << " lasted " << Seconds(now() - changedAt) << ")\n";
    return {};
}

}
