// A frame of the players page holding 10,000 rows, unchanged since the frame before, with SDL's
// software renderer at the 1080x1920 reference resolution: the draw list is built and compared
// with the last one and nothing is drawn. The difference to a page with a dozen rows is what
// walking the rows costs.
#include "PlayersPage.h"

#include "engine/backend/sdl/SoftwareCanvas.h"

#include <benchmark/benchmark.h>

namespace {

void DrawPage(benchmark::State& state, int players)
{
    auto records = *NetworkController::ParseTable(PlayersPage::TableText());
    records.resize(std::size_t(players));
    PlayersPage page;
    auto canvas = Engine::Sdl::SoftwareCanvas::Create(1080, 1920);
    if (!canvas) {
        state.SkipWithError("no software canvas");
        return;
    }
    page.list->InitializationOfList(records);
    page.loop.Step(0.016f);
    page.scroll->SetNormalizedPosition({ 0, 0.5f });
    page.loop.Step(0.016f);
    (*canvas)->Render(page.scene);
    for (auto _ : state)
        (*canvas)->Render(page.scene);
    state.counters["objects"] = (*canvas)->Renderer().LastFrame().objects;
}

void BM_DrawPlayersPage(benchmark::State& state) { DrawPage(state, PlayersPage::PLAYERS); }
BENCHMARK(BM_DrawPlayersPage)->Unit(benchmark::kMillisecond);

void BM_DrawPlayersPageDozenRows(benchmark::State& state) { DrawPage(state, 12); }
BENCHMARK(BM_DrawPlayersPageDozenRows)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
