// A frame of the players page holding 10,000 rows, unchanged since the frame before, with SDL's
// software renderer at the 1080x1920 reference resolution: the draw list is built and compared
// with the last one and nothing is drawn. The difference to a page with a dozen rows is what
// walking the rows costs.
#include "PlayersPage.h"

#include "engine/backend/sdl/SoftwareCanvas.h"

#include <benchmark/benchmark.h>

#include <string>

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

// Names in the scripts players write them in: Latin, Cyrillic, Greek, Arabic, Chinese, Japanese,
// Korean and with an emoji.
std::string ScriptName(int i)
{
    static const char* const names[] = { "Marina Kowalska", "Светлана Орлова", "Νίκος Παππάς", "محمد علي",
        "王小明", "さくら 山田", "김민준", "Anna 🌿" };
    return std::string(names[i % 8]) + " " + std::to_string(i);
}

// Frames of the players page scrolled down by a screen of rows each: every frame binds a dozen
// rows to new players, whose names, initials and descriptions are laid out and rendered anew.
void ScrollPage(benchmark::State& state, std::string (*nameOf)(int))
{
    auto records = *NetworkController::ParseTable(PlayersPage::TableText(nameOf));
    PlayersPage page;
    auto canvas = Engine::Sdl::SoftwareCanvas::Create(1080, 1920);
    if (!canvas) {
        state.SkipWithError("no software canvas");
        return;
    }
    page.list->InitializationOfList(records);
    page.loop.Step(0.016f);
    (*canvas)->Render(page.scene);
    constexpr float STEP = 12.0f / float(PlayersPage::PLAYERS);
    float position = 1;
    for (auto _ : state) {
        position = position - STEP < 0 ? 1 : position - STEP;
        page.scroll->SetNormalizedPosition({ 0, position });
        page.loop.Step(0.016f);
        (*canvas)->Render(page.scene);
    }
    state.counters["texts"] = (*canvas)->Renderer().LastFrame().textDraws;
}

void BM_ScrollPlayersPage(benchmark::State& state) { ScrollPage(state, PlayersPage::LatinName); }
BENCHMARK(BM_ScrollPlayersPage)->Unit(benchmark::kMillisecond);

void BM_ScrollPlayersPageScripts(benchmark::State& state) { ScrollPage(state, ScriptName); }
BENCHMARK(BM_ScrollPlayersPageScripts)->Unit(benchmark::kMillisecond);

void BM_DrawPlayersPage(benchmark::State& state) { DrawPage(state, PlayersPage::PLAYERS); }
BENCHMARK(BM_DrawPlayersPage)->Unit(benchmark::kMillisecond);

void BM_DrawPlayersPageDozenRows(benchmark::State& state) { DrawPage(state, 12); }
BENCHMARK(BM_DrawPlayersPageDozenRows)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
