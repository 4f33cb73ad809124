// The cost of one frame of the real main scene during a running training, drawn by SDL's
// software renderer at the 1080x1920 reference resolution: the whole frame, as every frame was
// drawn before, against only what changed (the moving ring, the counters, the clock). The scene
// step is left out of the timing; the draws include listing the widgets and finding the damage.
#include "app/main/AppTypes.h"
#include "engine/assets/Resources.h"
#include "engine/backend/sdl/SoftwareCanvas.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Analytics.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace Engine;

namespace {

// 600 frames: ten seconds, inside the 36 s of a level-1 training.
constexpr int FRAMES = 600;

struct RunningTraining {
    std::filesystem::path data;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<FrameLoop> loop;
    std::unique_ptr<Sdl::SoftwareCanvas> canvas;

    explicit RunningTraining(benchmark::State& state)
    {
        static int runs = 0;
        data = std::filesystem::temp_directory_path() / ("kelvara-frame-bench-" + std::to_string(::getpid()) + "-" + std::to_string(runs++));
        std::filesystem::create_directories(data);
        Device::SetDataDirectory(data);
        Preferences::SetDirectory(data);
        Analytics::SetEnabled(false);
        Log::SetTerminalAnnouncementsOnly();
        Resources::SetContentRoot(KELVARA_CONTENT_DIR);
        Main::RegisterAppTypes();
        scene = std::make_unique<Scene>();
        auto loaded = SceneLoader::LoadFile(*scene, std::filesystem::path(KELVARA_CONTENT_DIR) / "scenes" / "main.json");
        auto created = Sdl::SoftwareCanvas::Create(1080, 1920);
        if (!loaded || !created) {
            state.SkipWithError(loaded ? "no canvas" : loaded.GetError().message.c_str());
            return;
        }
        canvas = std::move(*created);
        loop = std::make_unique<FrameLoop>(*scene);
        loop->Step(1.0f / 60);
        // A first start shows tips and a welcome over the page.
        for (const char* path : { "//Tips/Tip1", "//Tips/Tip2", "//Tips/Tip3", "//Tips/Tip4", "//WelcomeDialog/Close", "//SimpleBreath/Play" }) {
            auto found = scene->Find(path);
            if (found && CanvasGroup::IsVisible(**found))
                (void)EventSystem::Press(*scene, **found);
            loop->Step(1.0f / 60);
        }
        canvas->Render(*scene, Sdl::SceneRenderer::Redraw::Everything);
    }

    ~RunningTraining()
    {
        canvas.reset();
        loop.reset();
        EventSystem::Reset();
        scene.reset();
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }

    void Run(benchmark::State& state, Sdl::SceneRenderer::Redraw redraw, bool step = true)
    {
        long long pixels = 0, items = 0;
        for (auto _ : state) {
            if (step) {
                state.PauseTiming();
                loop->Step(1.0f / 60);
                state.ResumeTiming();
            }
            canvas->Render(*scene, redraw);
            pixels += canvas->Renderer().LastDamage().Area();
            items += canvas->Renderer().LastFrame().itemsDrawn;
        }
        state.counters["pixelsDrawn"] = benchmark::Counter(double(pixels), benchmark::Counter::kAvgIterations);
        state.counters["itemsDrawn"] = benchmark::Counter(double(items), benchmark::Counter::kAvgIterations);
        state.counters["items"] = canvas->Renderer().LastFrame().items;
    }
};

void BM_TrainingFrameWhole(benchmark::State& state)
{
    RunningTraining training(state);
    if (training.canvas)
        training.Run(state, Sdl::SceneRenderer::Redraw::Everything);
}
BENCHMARK(BM_TrainingFrameWhole)->Unit(benchmark::kMillisecond)->Iterations(FRAMES);

void BM_TrainingFrameChangesOnly(benchmark::State& state)
{
    RunningTraining training(state);
    if (training.canvas)
        training.Run(state, Sdl::SceneRenderer::Redraw::Changes);
}
BENCHMARK(BM_TrainingFrameChangesOnly)->Unit(benchmark::kMillisecond)->Iterations(FRAMES);

// The same page with the scene not stepped: nothing changed, nothing is drawn; what is left is
// listing the widgets and comparing them with the last frame's.
void BM_UnchangedFrame(benchmark::State& state)
{
    RunningTraining training(state);
    if (training.canvas)
        training.Run(state, Sdl::SceneRenderer::Redraw::Changes, false);
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMillisecond)->Iterations(FRAMES);

}

BENCHMARK_MAIN();
