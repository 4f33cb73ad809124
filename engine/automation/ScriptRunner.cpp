#include "engine/automation/ScriptRunner.h"

#include "engine/assets/AudioOutput.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sstream>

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

Result<Key> ParseKey(std::string_view name)
{
    static const std::pair<std::string_view, Key> keys[] = {
        { "escape", Key::Escape }, { "back", Key::Escape }, { "space", Key::Space }, { "backspace", Key::Backspace },
        { "enter", Key::Enter }, { "tab", Key::Tab }, { "left", Key::Left }, { "right", Key::Right }, { "up", Key::Up }, { "down", Key::Down },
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
{
}

Result<void> ScriptRunner::RunFile(const std::filesystem::path& file)
{
    std::ifstream in(file);
    if (!in)
        return MakeError("cannot open script " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    return RunText(text.str(), file.filename().string());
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
    if (command == "key") {
        Key key = KELVARA_TRY(ParseKey(argument));
        EventSystem::KeyDown(key);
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
    if (command == "screenshot") {
        if (!screenshot)
            return MakeError("screenshots need the build with the SDL front end");
        std::filesystem::path file(argument);
        if (file.is_relative())
            file = outputFolder / file;
        return screenshot(scene, file);
    }
    return MakeError("unknown step '" + std::string(command) + "'");
}

}
