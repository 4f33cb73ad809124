#include "engine/backend/sdl/HeadlessDemo.h"

#include "engine/backend/sdl/SdlFrontEnd.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Text.h"

#include <cstdio>
#include <functional>

namespace Engine::Sdl {

namespace {

std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f s", seconds);
    return text;
}

// A label's text on one line, line breaks shown as " / ".
std::string OneLine(std::string text)
{
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, " / ");
    return text;
}

}

HeadlessDemo::HeadlessDemo(std::filesystem::path content, std::filesystem::path dataDirectory, std::ostream& out)
    : content(std::move(content))
    , dataDirectory(std::move(dataDirectory))
    , out(out)
{
}

HeadlessDemo::~HeadlessDemo()
{
    loop.reset();
    EventSystem::Reset();
    scene.reset();
    // Destruction steps may queue record writes; they finish before the demo returns.
    ThreadPool::Shared().WaitIdle();
}

int HeadlessDemo::Run()
{
    out << "demo: the main scene in simulated time (" << int(1 / FRAME_SECONDS + 0.5f) << " frames a second)\n";
    if (auto loaded = Load(); !loaded) {
        out << "demo: " << loaded.GetError().message << '\n';
        return 2;
    }
    Advance(SETTLE_SECONDS);
    Screenshot("demo-1-start.png");
    PressIfPresent("Start");
    Advance(WATCH_SECONDS);
    Screenshot("demo-2-after-start.png");
    out << "demo: done; screenshots are in " << dataDirectory.string() << '\n';
    return 0;
}

Result<void> HeadlessDemo::Load()
{
    scene = std::make_unique<Scene>();
    KELVARA_TRY_VOID(SceneLoader::LoadFile(*scene, content / "scenes" / "main.json"));
    loop = std::make_unique<FrameLoop>(*scene);
    ReportLabels();
    return {};
}

void HeadlessDemo::Advance(float seconds)
{
    long long frames = (long long)(seconds / FRAME_SECONDS + 0.5f);
    for (long long i = 0; i < frames; ++i) {
        loop->Step(FRAME_SECONDS);
        elapsed += FRAME_SECONDS;
        ReportLabels();
    }
}

void HeadlessDemo::ReportLabels()
{
    std::map<std::string, std::string> now;
    std::function<void(const SceneObject&)> visit = [&](const SceneObject& object) {
        if (!object.ActiveSelf() || object.IsTemplate())
            return;
        if (auto* text = object.GetComponent<Text>(); text && CanvasGroup::IsVisible(object)) {
            std::string plain = text->PlainText();
            if (!plain.empty())
                now[object.Path()] = OneLine(plain);
        }
        for (auto& child : object.Children())
            visit(*child);
    };
    visit(scene->Root());
    for (auto& [path, text] : now) {
        auto before = labels.find(path);
        if (before == labels.end() || before->second != text)
            out << Seconds(elapsed) << "  " << path << ": " << text << '\n';
    }
    labels = std::move(now);
}

void HeadlessDemo::PressIfPresent(const std::string& name)
{
    auto found = scene->Find("//" + name);
    if (!found) {
        out << Seconds(elapsed) << "  (no '" << name << "' to press)\n";
        return;
    }
    if (auto pressed = EventSystem::Press(*scene, **found); !pressed) {
        out << Seconds(elapsed) << "  cannot press " << name << ": " << pressed.GetError().message << '\n';
        return;
    }
    out << Seconds(elapsed) << "  pressed " << (*found)->Path() << '\n';
}

void HeadlessDemo::Screenshot(const std::string& fileName)
{
    auto file = dataDirectory / fileName;
    if (auto saved = SaveScreenshot(*scene, file); !saved) {
        out << Seconds(elapsed) << "  screenshot failed: " << saved.GetError().message << '\n';
        return;
    }
    out << Seconds(elapsed) << "  screenshot " << file.string() << '\n';
}

}
