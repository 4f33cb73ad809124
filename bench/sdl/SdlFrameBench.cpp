// One drawn frame of a page shaped like the training page (phase tabs, caption, four rings with
// counters, the play button, the clock, the day's checklist, the tab bar) at the 1080x1920
// reference resolution with SDL's software renderer.
#include "engine/backend/sdl/SdlFrontEnd.h"
#include "engine/backend/sdl/SoftwareCanvas.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

using namespace Engine;

namespace {

// Shared pieces stand once under defs, and an object with "use" restates only what differs.
// Inhale, for example, gives its own position and recolours Fill, while its size, ring shape and
// Counter come from Ring. Page looks up Canvas/Inhale/Fill and Canvas/Inhale/Counter by these
// names, so renaming them here breaks every benchmark.
const char* TRAINING_PAGE = R"({
  "canvas": [1080, 1920],
  "defs": {
    "Tab": { "name": "Tab", "rect": { "size": [240, 88] },
      "components": { "Image": { "shape": "RoundedRect", "cornerRadius": 44, "color": "#1c2a45" }, "Button": {} },
      "children": [ { "name": "Label", "components": { "Text": { "text": "Tab", "fontSize": 34, "color": "#b8c4d8" } } } ] },
    "Ring": { "name": "Ring", "rect": { "size": [340, 340] },
      "components": { "Image": { "shape": "Ring", "ringWidth": 0.12, "color": "#ffffff1f" } },
      "children": [
        { "name": "Fill", "components": { "Image": { "shape": "Ring", "ringWidth": 0.12, "fillMethod": "Radial360", "fillAmount": 0.4 } } },
        { "name": "Counter", "components": { "Text": { "text": "4", "fontSize": 110, "bold": true } } } ] },
    "Row": { "name": "Row", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, 80] },
      "components": { "Toggle": {} },
      "children": [ { "name": "Label", "rect": { "inset": [100, 0, 0, 0] }, "components": { "Text": { "text": "Row", "fontSize": 40, "alignment": "Left" } } } ] },
    "Nav": { "name": "Nav", "rect": { "size": [120, 120] }, "components": { "Image": { "icon": "Wind", "color": "#8fa3c0" }, "Button": {} } }
  },
  "objects": [ { "name": "Canvas", "components": { "Image": { "color": "#0f1a2e" } }, "children": [
    { "name": "Tabs", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [40, 40], "offsetMax": [-40, 128] },
      "components": { "HorizontalLayoutGroup": { "spacing": 13 } },
      "children": [
        { "use": "Tab", "name": "Simple", "components": { "Image": { "color": "#4fb3bf" } }, "children": [ { "name": "Label", "components": { "Text": { "text": "Простое" } } } ] },
        { "use": "Tab", "name": "Walk", "children": [ { "name": "Label", "components": { "Text": { "text": "Ходьба" } } } ] },
        { "use": "Tab", "name": "PushUps", "children": [ { "name": "Label", "components": { "Text": { "text": "Отжимания" } } } ] },
        { "use": "Tab", "name": "Phases", "children": [ { "name": "Label", "components": { "Text": { "text": "Фазы" } } } ] } ] },
    { "name": "Caption", "rect": { "anchor": [0.5, 0], "pos": [0, 250], "size": [1000, 140] },
      "components": { "Text": { "text": "Вдох", "fontSize": 96, "bold": true } } },
    { "use": "Ring", "name": "Inhale", "rect": { "anchor": [0.5, 0], "pos": [-200, 560] }, "children": [ { "name": "Fill", "components": { "Image": { "color": "#5ec8d8" } } } ] },
    { "use": "Ring", "name": "HoldIn", "rect": { "anchor": [0.5, 0], "pos": [200, 560] }, "children": [ { "name": "Fill", "components": { "Image": { "color": "#f2c46d" } } } ] },
    { "use": "Ring", "name": "Exhale", "rect": { "anchor": [0.5, 0], "pos": [-200, 960] }, "children": [ { "name": "Fill", "components": { "Image": { "color": "#8f8ff0" } } } ] },
    { "use": "Ring", "name": "HoldOut", "rect": { "anchor": [0.5, 0], "pos": [200, 960] }, "children": [ { "name": "Fill", "components": { "Image": { "color": "#e07a8f" } } } ] },
    { "name": "Play", "rect": { "anchor": [0.5, 0], "pos": [0, 1260], "size": [200, 200] },
      "components": { "Image": { "shape": "Circle", "color": "#4fb3bf", "icon": "Play" }, "Button": {} } },
    { "name": "Clock", "rect": { "anchor": [0.5, 0], "pos": [0, 1410], "size": [400, 70] },
      "components": { "Text": { "text": "01:25", "fontSize": 56, "bold": true, "color": "#b8c4d8" } } },
    { "name": "Checklist", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [60, 1480], "offsetMax": [-60, 1740] },
      "components": { "Image": { "shape": "RoundedRect", "cornerRadius": 32, "color": "#17243d" }, "VerticalLayoutGroup": { "paddingLeft": 30, "paddingTop": 10 } },
      "children": [
        { "use": "Row", "name": "First", "components": { "Toggle": { "isOn": true } }, "children": [ { "name": "Label", "components": { "Text": { "text": "Первая тренировка" } } } ] },
        { "use": "Row", "name": "Second", "children": [ { "name": "Label", "components": { "Text": { "text": "Вторая тренировка" } } } ] },
        { "use": "Row", "name": "Third", "children": [ { "name": "Label", "components": { "Text": { "text": "Третья тренировка" } } } ] } ] },
    { "name": "NavBar", "rect": { "anchorMin": [0, 1], "anchorMax": [1, 1], "offsetMin": [0, -160], "offsetMax": [0, 0] },
      "components": { "Image": { "color": "#0b1324" }, "HorizontalLayoutGroup": { "paddingLeft": 60, "paddingTop": 20, "spacing": 90 } },
      "children": [
        { "use": "Nav", "name": "Train", "components": { "Image": { "color": "#4fb3bf" } } },
        { "use": "Nav", "name": "Study", "components": { "Image": { "icon": "Book" } } },
        { "use": "Nav", "name": "Progress", "components": { "Image": { "icon": "Chart" } } },
        { "use": "Nav", "name": "Players", "components": { "Image": { "icon": "Users" } } },
        { "use": "Nav", "name": "Settings", "components": { "Image": { "icon": "Gear" } } } ] } ] } ]
})";

// The loaded page with what is needed to draw it. Members are destroyed in reverse order, so loop,
// which is built on scene, goes before it. fill and counter point to components in the scene and
// stay null, like canvas, when the page could not be made.
struct Page {
    Scene scene;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<Sdl::SoftwareCanvas> canvas;
    Image* fill = nullptr;
    Text* counter = nullptr;

    // A failed load or canvas marks the state as skipped and leaves canvas null, which each
    // benchmark tests before it touches the page.
    explicit Page(benchmark::State& state)
    {
        // The document names its components by strings such as "Image" and "Toggle", so the types
        // must be registered before it is loaded.
        RegisterEngineTypes();
        auto loaded = SceneLoader::LoadDocument(scene, Json::parse(TRAINING_PAGE), ".");
        auto created = Sdl::SoftwareCanvas::Create(1080, 1920);
        if (!loaded || !created) {
            state.SkipWithError("the page or the canvas could not be made");
            return;
        }
        canvas = std::move(*created);
        loop = std::make_unique<FrameLoop>(scene);
        // One frame runs the layout groups, so tabs, checklist rows and bar icons have their
        // places before the first drawing. No benchmark steps the loop again, which keeps scene
        // updates out of the measured time.
        loop->Step(1.0f / 60);
        fill = scene.Find("Canvas/Inhale/Fill").Value()->GetComponent<Image>();
        counter = scene.Find("Canvas/Inhale/Counter").Value()->GetComponent<Text>();
    }

    void Report(benchmark::State& state)
    {
        // These numbers describe the last rendered frame, not a sum over the run, so Report
        // belongs after the timing loop.
        auto& stats = canvas->Renderer().LastFrame();
        // The damaged area is the figure to compare between a changes-only run and a whole redraw.
        state.counters["pixelsDrawn"] = double(canvas->Renderer().LastDamage().Area());
        state.counters["rectangles"] = double(stats.rectangles);
        state.counters["vertices"] = double(stats.vertices);
        state.counters["shapeBatches"] = stats.shapeBatches;
        state.counters["textDraws"] = stats.textDraws;
    }
};

// A still frame drawn whole: every label is already rendered.
void BM_DrawTrainingPage(benchmark::State& state)
{
    // Loading, layout and canvas creation happen before the loop and so are not timed.
    Page page(state);
    // A null canvas means Page has already reported the error; fill and counter are null then too.
    if (!page.canvas)
        return;
    for (auto _ : state)
        page.canvas->Render(page.scene, Sdl::SceneRenderer::Redraw::Everything);
    page.Report(state);
}
BENCHMARK(BM_DrawTrainingPage)->Unit(benchmark::kMillisecond);

// A running phase: the ring fills a little more every frame and the counter changes each
// second of a 60-frame second, as in a training. Drawn whole, as every frame was before, or only
// where it changed.
void DrawRunningPhase(benchmark::State& state, Sdl::SceneRenderer::Redraw redraw)
{
    Page page(state);
    if (!page.canvas)
        return;
    // Counts from 0 in each run, so both redraw modes go through the same sequence of fills and
    // digits.
    long long frame = 0;
    for (auto _ : state) {
        // The ring goes round once in 600 frames: frame 150 gives 0.25, frame 599 about 0.998, and
        // frame 600 starts again at 0.
        page.fill->SetFillAmount(float(frame % 600) / 600);
        // The text changes only on multiples of 60: frame 0 shows 10, frame 60 shows 9, frame 540
        // shows 1 and frame 600 shows 10 again, in step with the ring. In the 59 frames between,
        // just the ring changes.
        if (frame % 60 == 0)
            page.counter->text = std::to_string(10 - (frame / 60) % 10);
        // The redraw mode is the single difference between the two benchmarks below.
        page.canvas->Render(page.scene, redraw);
        ++frame;
    }
    page.Report(state);
}
void BM_DrawRunningPhase(benchmark::State& state) { DrawRunningPhase(state, Sdl::SceneRenderer::Redraw::Everything); }
BENCHMARK(BM_DrawRunningPhase)->Unit(benchmark::kMillisecond);
void BM_DrawRunningPhaseChangesOnly(benchmark::State& state) { DrawRunningPhase(state, Sdl::SceneRenderer::Redraw::Changes); }
BENCHMARK(BM_DrawRunningPhaseChangesOnly)->Unit(benchmark::kMillisecond);

// The worst case for text: a label never seen before in every frame.
void BM_DrawWithNewLabel(benchmark::State& state)
{
    Page page(state);
    if (!page.canvas)
        return;
    long long frame = 0;
    for (auto _ : state) {
        // The text differs in every frame, 100000, then 100001 and so on, so a label drawn earlier
        // in the run cannot be reused. Its length stays at six digits up to frame 899999, which
        // keeps the frames comparable.
        page.counter->text = std::to_string(100000 + frame++);
        // A whole redraw, as in BM_DrawTrainingPage, so the difference between the two results is
        // the cost of the new label.
        page.canvas->Render(page.scene, Sdl::SceneRenderer::Redraw::Everything);
    }
    page.Report(state);
}
BENCHMARK(BM_DrawWithNewLabel)->Unit(benchmark::kMillisecond);

// A screenshot as the automation step takes it: a new canvas, the frame, the PNG.
void BM_SaveScreenshot(benchmark::State& state)
{
    // Only the page's scene is used below; its canvas serves as the sign that loading succeeded.
    Page page(state);
    if (!page.canvas)
        return;
    // Each iteration writes to this same path, so a single file is left to remove.
    auto file = std::filesystem::temp_directory_path() / "kelvara-bench-screenshot.png";
    for (auto _ : state) {
        if (!Sdl::SaveScreenshot(page.scene, file))
            state.SkipWithError("the screenshot could not be saved");
    }
    // Outside the loop, so deleting is not timed; a file that was never written is no error for
    // remove.
    std::filesystem::remove(file);
}
BENCHMARK(BM_SaveScreenshot)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
