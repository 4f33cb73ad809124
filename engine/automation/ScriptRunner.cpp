#include "engine/automation/ScriptRunner.h"

#include "engine/assets/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Device.h"
#include "engine/services/HttpClient.h"
#include "engine/services/RegularFile.h"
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
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::pair<std::string_view, std::string_view> SplitFirst(std::string_view text)
{
    text = Trim(text);
    auto space = text.find_first_of(" \t");
    if (space == std::string_view::npos)
        return { text, {} };
    return { text.substr(0, space), Trim(text.substr(space + 1)) };
}

Result<double> ParseNumber(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
        return MakeError("'" + std::string(text) + "' is not a number of at least 0");
    return value;
}

Result<float> ParseOffset(std::string_view text)
{
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return MakeError("'" + std::string(text) + "' is not a number of pixels");
    return value;
}

std::string Quote(std::string_view text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out + "'";
}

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
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, " / ");
    return text;
}

// The visible, non-empty labels of a subtree with their paths, in tree order.
void VisibleLabels(const SceneObject& object, std::vector<std::pair<std::string, std::string>>& labels)
{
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

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f s", seconds);
    return text;
}

Result<Key> ParseKey(std::string_view name)
{
    static const std::pair<std::string_view, Key> keys[] = {
        { "escape", Key::Escape }, { "back", Key::Escape }, { "space", Key::Space }, { "backspace", Key::Backspace },
        { "enter", Key::Enter }, { "tab", Key::Tab }, { "shift-tab", Key::BackTab }, { "left", Key::Left }, { "right", Key::Right }, { "up", Key::Up }, { "down", Key::Down },
    };
    for (auto& [keyName, key] : keys) {
        if (keyName == name)
            return key;
    }
    return MakeError("unknown key '" + std::string(name) + "'");
}

}

ScriptRunner::ScriptRunner(FrameLoop& loop, float frameDelta, std::ostream& out)
    : loop(loop)
    , frameDelta(frameDelta)
    , out(out)
    , firstFrame(loop.FrameCount())
{
}

std::string ScriptRunner::Clock() const { return Seconds(double(loop.FrameCount() - firstFrame) * frameDelta); }

Result<std::string> ScriptRunner::ReadFile(const std::filesystem::path& file)
{
    return RegularFile::Read(file, MAX_SIZE, "the script");
}

Result<void> ScriptRunner::RunFile(const std::filesystem::path& file)
{
    auto text = KELVARA_TRY(ReadFile(file));
    return RunText(text, file.filename().string());
}

Result<void> ScriptRunner::RunText(std::string_view text, std::string_view scriptName)
{
    int lineNumber = 0;
    while (!text.empty()) {
        auto newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        ++lineNumber;
        auto trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        // The scene's first frame (Start, first Update, layout) runs before the first step, so
        // the step sees labels and positions as a user would.
        if (!firstFrameDone) {
            loop.Step(frameDelta);
            firstFrameDone = true;
        }
        if (stopRequested && stopRequested())
            return MakeError(std::string(scriptName) + ":" + std::to_string(lineNumber) + ": interrupted before " + std::string(trimmed));
        if (auto result = RunStep(trimmed); !result)
            return MakeError(std::string(scriptName) + ":" + std::to_string(lineNumber) + ": " + std::string(trimmed) + "\n  " + result.GetError().message);
    }
    return {};
}

Result<void> ScriptRunner::RunStep(std::string_view line)
{
    auto [command, argument] = SplitFirst(line);
    return Step(command, argument);
}

Result<void> ScriptRunner::Step(std::string_view command, std::string_view argument)
{
    Scene& scene = loop.GetScene();
    auto find = [&](std::string_view path) { return scene.Find(path); };

    if (command == "press") {
        auto* target = KELVARA_TRY(find(argument));
        KELVARA_TRY_VOID(EventSystem::Press(scene, *target));
        loop.Step(frameDelta);
        return {};
    }
    if (command == "type") {
        auto [path, text] = SplitFirst(argument);
        auto* target = KELVARA_TRY(find(path));
        KELVARA_TRY_VOID(EventSystem::Type(scene, *target, Unescape(text)));
        loop.Step(frameDelta);
        return {};
    }
    if (command == "drag") {
        // A finger put down at the widget's centre and moved by DX, DY canvas pixels over a few
        // frames, as a slider is set or a list is scrolled.
        auto [path, rest] = SplitFirst(argument);
        auto [dxText, dyText] = SplitFirst(rest);
        if (dyText.empty())
            return MakeError("write 'drag PATH DX DY'");
        Vector2 delta { KELVARA_TRY(ParseOffset(dxText)), KELVARA_TRY(ParseOffset(dyText)) };
        auto* target = KELVARA_TRY(find(path));
        Vector2 start = KELVARA_TRY(EventSystem::PressPoint(scene, *target));
        constexpr int MOVES = 8;
        EventSystem::PointerDown(scene, start);
        for (int move = 1; move <= MOVES; ++move) {
            loop.Step(frameDelta);
            EventSystem::PointerMove(scene, start + delta * (float(move) / MOVES));
        }
        EventSystem::PointerUp(scene, start + delta);
        loop.Step(frameDelta);
        return {};
    }
    if (command == "expect-scroll") {
        // How far a scroll view's content is moved up: "top", "bottom" (scrolled to its end, so
        // there was something to scroll) or whole pixels.
        auto [path, expected] = SplitFirst(argument);
        auto* target = KELVARA_TRY(find(path));
        auto* scroll = target->GetComponent<ScrollView>();
        if (!scroll)
            return MakeError("'" + target->Path() + "' is not a scroll view");
        long offset = std::lround(scroll->Offset().y);
        long end = std::lround(scroll->MaxOffset().y);
        std::string actual = std::to_string(offset) + " px of " + std::to_string(end);
        bool matches = false;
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
    if (command == "key") {
        Key key = KELVARA_TRY(ParseKey(argument));
        EventSystem::KeyDown(scene, key);
        loop.Step(frameDelta);
        return {};
    }
    if (command == "scroll") {
        auto [path, position] = SplitFirst(argument);
        auto* target = KELVARA_TRY(find(path));
        auto* scroll = target->GetComponent<ScrollView>();
        if (!scroll)
            return MakeError("'" + target->Path() + "' has no scroll view");
        double share = KELVARA_TRY(ParseNumber(position));
        if (share < 0 || share > 1)
            return MakeError("a scroll position goes from 0 (top) to 1 (bottom), got " + std::string(position));
        // Laid out first, so that the bottom is the bottom of the current content.
        LayoutRebuilder::RebuildAll(scene.Root());
        scroll->SetNormalizedPosition({ float(share), float(share) });
        loop.Step(frameDelta);
        return {};
    }
    if (command == "wait") {
        double seconds = KELVARA_TRY(ParseNumber(argument));
        loop.RunFor(float(seconds), frameDelta);
        return {};
    }
    if (command == "frames") {
        double count = KELVARA_TRY(ParseNumber(argument));
        for (long long i = 0; i < (long long)count; ++i)
            loop.Step(frameDelta);
        return {};
    }
    if (command == "wait-network") {
        double limit = argument.empty() ? 10.0 : KELVARA_TRY(ParseNumber(argument));
        HttpClient& http = HttpClient::Shared();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
        while (http.PendingCount() > 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                std::string requests;
                for (auto& request : http.PendingRequests())
                    requests += (requests.empty() ? "" : ", ") + request;
                std::ostringstream seconds;
                seconds << limit;
                return MakeError(std::to_string(http.PendingCount()) + " network request(s) still pending after " + seconds.str() + " s: " + requests);
            }
            // Each frame waits up to its own length for the network, so simulated time runs no
            // faster than real time while a request is out.
            auto frame = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(frameDelta));
            http.WaitForCompletion(std::min(frame, left));
            loop.Step(frameDelta);
        }
        return {};
    }
    if (command == "expect-text") {
        auto [path, expected] = SplitFirst(argument);
        auto* target = KELVARA_TRY(find(path));
        std::string actual = KELVARA_TRY(LabelText(*target));
        std::string wanted = Unescape(expected);
        if (actual != wanted)
            return MakeError("expected " + Quote(wanted) + ", got " + Quote(actual));
        return {};
    }
    if (command == "expect-visible" || command == "expect-hidden") {
        auto* target = KELVARA_TRY(find(argument));
        bool visible = CanvasGroup::IsVisible(*target);
        bool wanted = command == "expect-visible";
        if (visible != wanted)
            return MakeError(std::string("expected ") + (wanted ? "visible" : "hidden") + ", got " + (visible ? "visible" : "hidden"));
        return {};
    }
    if (command == "expect-focus") {
        // The keyboard's widget: the object named, or "none".
        Selectable* focus = KeyboardFocus::Current();
        std::string actual = focus ? focus->Object().Path() : "none";
        if (argument == "none")
            return focus ? MakeError("expected no keyboard focus, got '" + actual + "'") : Result<void> {};
        auto* target = KELVARA_TRY(find(argument));
        if (!focus || &focus->Object() != target)
            return MakeError("expected the keyboard focus on '" + target->Path() + "', got " + (focus ? "'" + actual + "'" : "none"));
        return {};
    }
    if (command == "expect-sound") {
        // The clip must have played since the last expect-sound; the record starts again after.
        for (auto& play : AudioOutput::Recorded()) {
            if (play.clip == argument) {
                AudioOutput::ClearRecorded();
                return {};
            }
        }
        std::string played;
        for (auto& play : AudioOutput::Recorded())
            played += (played.empty() ? "" : ", ") + play.clip;
        return MakeError("expected the clip '" + std::string(argument) + "' to play, got " + (played.empty() ? "no sound" : played));
    }
    if (command == "expect-url") {
        std::string actual = Device::LastOpenedURL();
        if (actual != argument)
            return MakeError("expected the last opened URL " + Quote(argument) + ", got " + (actual.empty() ? std::string("no URL") : Quote(actual)));
        return {};
    }
    if (command == "dump") {
        SceneObject* target = &scene.Root();
        if (!argument.empty())
            target = KELVARA_TRY(find(argument));
        out << SceneLoader::Dump(*target).dump(2) << '\n';
        return {};
    }
    if (command == "log") {
        out << argument << '\n';
        return {};
    }
    if (command == "labels") {
        SceneObject* target = &scene.Root();
        if (!argument.empty())
            target = KELVARA_TRY(find(argument));
        std::vector<std::pair<std::string, std::string>> labels;
        VisibleLabels(*target, labels);
        for (auto& [path, text] : labels)
            out << Clock() << "  " << path << ": " << text << '\n';
        return {};
    }
    if (command == "watch")
        return Watch(argument);
    if (command == "scroll-to")
        return ScrollTo(argument);
    if (command == "screenshot") {
        // screenshot FILE [WIDTHxHEIGHT]: another size draws the canvas as a window of that size would.
        auto [name, size] = SplitFirst(argument);
        if (size.empty())
            return Screenshot(std::filesystem::path(name));
        auto cross = size.find('x');
        int width = 0, height = 0;
        auto whole = [](std::string_view digits, int& value) {
            auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            return error == std::errc() && end == digits.data() + digits.size();
        };
        bool parsed = cross != std::string_view::npos && whole(size.substr(0, cross), width) && whole(size.substr(cross + 1), height);
        if (!parsed || width <= 0 || height <= 0)
            return MakeError("a screenshot size is WIDTHxHEIGHT in pixels, such as 450x800, got " + std::string(size));
        return Screenshot(std::filesystem::path(name), width, height);
    }
    return MakeError("unknown step '" + std::string(command) + "'");
}

Result<void> ScriptRunner::Screenshot(const std::filesystem::path& name, int width, int height)
{
    if (!screenshot)
        return MakeError("screenshots need the build with the SDL front end");
    std::filesystem::path file = name.is_relative() ? outputFolder / name : name;
    KELVARA_TRY_VOID(screenshot(loop.GetScene(), file, width, height));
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
    if (auto found = scene.Find(path)) {
        SceneObject& row = **found;
        list = row.Parent() ? VirtualList::Of(*row.Parent()) : nullptr;
        if (!list || list->content.get() != &row.Parent()->transform)
            return MakeError("'" + row.Path() + "' is not a row of a virtual list");
        name = row.name;
    } else {
        auto slash = path.rfind('/');
        name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
        std::string_view parentPath = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        if (parentPath.empty() || parentPath == "/") {
            // "//Study30": the one virtual list of the scene with a row of that name.
            for (auto* candidate : scene.Root().GetComponentsInChildren<VirtualList>(true)) {
                if (!candidate->IndexOf(name))
                    continue;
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
    auto index = list->IndexOf(name);
    if (!index)
        return MakeError("the virtual list '" + list->Object().Path() + "' has no row named '" + name + "'");
    list->ScrollTo(*index);
    loop.Step(frameDelta);
    KELVARA_TRY(scene.Find(path));
    return {};
}

Result<void> ScriptRunner::Watch(std::string_view argument)
{
    Scene& scene = loop.GetScene();
    auto [path, rest] = SplitFirst(argument);
    auto* label = KELVARA_TRY(scene.Find(path));
    double limit = -1, shotDelay = -1;
    std::string untilPath, shotPrefix;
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
    SceneObject* until = untilPath.empty() ? nullptr : KELVARA_TRY(scene.Find(untilPath));
    auto done = [&] { return until && CanvasGroup::IsVisible(*until); };

    auto now = [&] { return double(loop.FrameCount() - firstFrame) * frameDelta; };
    double end = now() + limit, changedAt = now(), shotAt = -1;
    std::string text;
    int changes = 0;
    while (!done() && now() < end) {
        std::string current = OneLine(KELVARA_TRY(LabelText(*label)));
        if (changes == 0 || current != text) {
            ++changes;
            out << Clock() << "  change " << changes << ": " << current;
            if (changes > 1)
                out << "  (" << text << " lasted " << Seconds(now() - changedAt) << ")";
            out << '\n';
            text = current;
            changedAt = now();
            shotAt = shotDelay >= 0 ? now() + shotDelay : -1;
        }
        if (shotAt >= 0 && now() >= shotAt - frameDelta / 2) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d", changes);
            KELVARA_TRY_VOID(Screenshot(shotPrefix + number + ".png"));
            shotAt = -1;
        }
        loop.Step(frameDelta);
    }
    if (until && !done())
        return MakeError("expected '" + untilPath + "' to show within " + Seconds(limit) + ", it did not");
    out << Clock() << "  " << (until ? "'" + untilPath + "' shown" : std::string("watched")) << " after " << changes << " changes  ("
        << text << " lasted " << Seconds(now() - changedAt) << ")\n";
    return {};
}

}
