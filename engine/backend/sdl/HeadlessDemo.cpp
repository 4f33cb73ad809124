/*
 * Runs the main scene without a window, stepping a FrameLoop by a fixed frame time and writing a
 * log and screenshots. Run loads the scene, lets it settle, then either plays the breathing
 * training to its dialog or presses Start and watches for a while. The log's times come from
 * `elapsed`, which is advanced by hand next to each step, so a run does not depend on the speed of
 * the machine. The scene must outlive the loop that refers to it.
 */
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

// The fixed width keeps the log's columns aligned: 3.5 becomes "  3.50 s".
std::string Seconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%6.2f s", seconds);
    return text;
}

// A label's text on one line, line breaks shown as " / ".
std::string OneLine(std::string text)
{
    // The search can resume at the same index because the replacement holds no line break of its
    // own: "In\nOut" becomes "In / Out".
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
        text.replace(at, 1, " / ");
    return text;
}

// The breathing page of the main scene, when the scene has one.
constexpr const char* TRAINING_PLAY = "//SimpleBreath/Play";
constexpr const char* TRAINING_CAPTION = "//SimpleBreath/Caption";
constexpr const char* TRAINING_DIALOG = "//CompleteDialog";
// A level's training is a few minutes at most; past this the demo gives up waiting for its end.
constexpr double TRAINING_LIMIT_SECONDS = 900;
// Each phase is photographed this long after it began, once its ring has started to fill.
constexpr double PHASE_SHOT_DELAY_SECONDS = 1.5;

// A missing object and an object without a Text both give an empty string, so callers need no
// check of their own.
std::string LabelText(const Scene& scene, const std::string& path)
{
    auto found = scene.Find(path);
    if (!found)
        return {};
    auto* text = (*found)->GetComponent<Text>();
    return text ? OneLine(text->PlainText()) : std::string();
}

bool IsShown(const Scene& scene, const std::string& path)
{
    auto found = scene.Find(path);
    return found && CanvasGroup::IsVisible(**found);
}

// Plays the breathing page's training to its completion dialog in simulated time. Every phase
// change is printed with the moment it happened, the new caption and how long the previous phase
// lasted; one screenshot per phase goes through `screenshot`.
void PlayTraining(Scene& scene, FrameLoop& loop, double& elapsed, std::ostream& out, const std::function<void(const std::string&)>& screenshot)
{
    // Run calls this only after it has found the play control, which is why the result is used
    // without a check.
    auto play = scene.Find(TRAINING_PLAY);
    if (auto pressed = EventSystem::Press(scene, **play); !pressed) {
        out << Seconds(elapsed) << "  cannot press " << TRAINING_PLAY << ": " << pressed.GetError().message << '\n';
        return;
    }
    out << Seconds(elapsed) << "  pressed " << (*play)->Path() << '\n';

    std::string caption;
    double phaseStart = elapsed;
    // A negative time means that no screenshot is pending.
    double shotAt = -1;
    int phase = 0;
    // Counted from now, so the time spent settling does not shorten the wait.
    double limit = elapsed + TRAINING_LIMIT_SECONDS;
    while (!IsShown(scene, TRAINING_DIALOG) && elapsed < limit) {
        std::string now = LabelText(scene, TRAINING_CAPTION);
        // The caption starts out empty, so the first non-empty text counts as phase 1, which has
        // no earlier phase whose length could be printed.
        if (now != caption) {
            ++phase;
            out << Seconds(elapsed) << "  phase " << phase << ": " << now;
            if (phase > 1)
                out << "  (" << caption << " lasted " << Seconds(elapsed - phaseStart) << ")";
            out << '\n';
            caption = now;
            phaseStart = elapsed;
            // A phase that ends sooner than the delay gets no picture: the next change overwrites
            // the pending time before it is reached.
            shotAt = elapsed + PHASE_SHOT_DELAY_SECONDS;
        }
        if (shotAt >= 0 && elapsed >= shotAt) {
            char name[32];
            std::snprintf(name, sizeof name, "demo-phase-%02d.png", phase);
            screenshot(name);
            shotAt = -1;
        }
        loop.Step(HeadlessDemo::FRAME_SECONDS);
        elapsed += HeadlessDemo::FRAME_SECONDS;
    }
    // The loop ends on the dialog or on the limit, so the dialog is looked up again to tell the
    // two apart.
    if (!IsShown(scene, TRAINING_DIALOG)) {
        out << Seconds(elapsed) << "  the training did not finish within " << TRAINING_LIMIT_SECONDS << " s\n";
        return;
    }
    out << Seconds(elapsed) << "  training complete after " << phase << " phases  (" << caption << " lasted "
        << Seconds(elapsed - phaseStart) << "): the dialog shows '" << LabelText(scene, std::string(TRAINING_DIALOG) + "/Title")
        << "', the caption reads '" << LabelText(scene, TRAINING_CAPTION) << "'\n";
    screenshot("demo-3-complete.png");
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
    // The loop was built on the scene and EventSystem tracks widgets by pointer, so both let go
    // before the scene is destroyed.
    loop.reset();
    EventSystem::Reset();
    scene.reset();
    // Destruction steps may queue record writes; they finish before the demo returns.
    ThreadPool::Shared().WaitIdle();
}

// Only a failed load changes the exit code. A control that cannot be pressed or a screenshot that
// cannot be saved is logged, and the run still returns 0.
int HeadlessDemo::Run()
{
    out << "demo: the main scene in simulated time (" << int(1 / FRAME_SECONDS + 0.5f) << " frames a second)\n";
    if (auto loaded = Load(); !loaded) {
        out << "demo: " << loaded.GetError().message << '\n';
        return 2;
    }
    Advance(SETTLE_SECONDS);
    Screenshot("demo-1-start.png");
    // While the training plays, the caption's phases are printed in place of the label changes
    // that Advance reports.
    if (scene->Find(TRAINING_PLAY)) {
        out << "demo: playing the selected level's simple breathing training\n";
        PlayTraining(*scene, *loop, elapsed, out, [this](const std::string& name) { Screenshot(name); });
    } else {
        PressIfPresent("Start");
        Advance(WATCH_SECONDS);
        Screenshot("demo-2-after-start.png");
    }
    out << "demo: done; screenshots are in " << dataDirectory.string() << '\n';
    return 0;
}

Result<void> HeadlessDemo::Load()
{
    scene = std::make_unique<Scene>();
    // On failure this returns early and `loop` stays null, so Run must not go on to Advance.
    KELVARA_TRY_VOID(SceneLoader::LoadFile(*scene, content / "scenes" / "main.json"));
    loop = std::make_unique<FrameLoop>(*scene);
    ReportLabels();
    return {};
}

void HeadlessDemo::Advance(float seconds)
{
    // Rounded to the nearest whole frame: 0.5 s gives 30 frames and 3 s gives 180, whatever the
    // division loses in float precision.
    long long frames = (long long)(seconds / FRAME_SECONDS + 0.5f);
    for (long long i = 0; i < frames; ++i) {
        loop->Step(FRAME_SECONDS);
        elapsed += FRAME_SECONDS;
        ReportLabels();
    }
}

// Collects the visible labels of the whole scene by path and prints those that are new or differ
// from the last call. The map is sorted, so changes within one frame come out in path order.
void HeadlessDemo::ReportLabels()
{
    std::map<std::string, std::string> now;
    std::function<void(const SceneObject&)> visit = [&](const SceneObject& object) {
        // An inactive object or a template hides its whole subtree. A label hidden by its canvas
        // group is skipped below, but its children are still visited.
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
    // Labels that vanished are forgotten with the old map, so one that comes back is printed again
    // even with the same text.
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
