// Long lists on the real main scene, each case in a child process of its own so that its memory
// is measured over its own start-up: the main scene loaded with the level catalogue of content/,
// a fresh data directory, the first-run tips and welcome dialog closed, ten frames run.
//
//   lists_bench [--results N] [--players N] [--levels N] [--frames N]
//
// "progress": N results put into the result history in memory (read from no file), then the
// progress tab pressed through the automation runner and frames run until the chart's polyline
// follows its points; the time from the press to then, and the heap and resident memory over the
// state before the press. "players": N players handed to the players list as a loaded table
// would, the players tab pressed, then the median and the slowest of the frames that follow
// (FrameLoop::Step: the scene's step and the layouts, no drawing). "levels": a ladder of N levels
// (the content's levels repeated and numbered on), no record stored yet; the main scene's load
// with its heap, the level list opened through the automation runner, then the frames that follow.

#include "app/community/NetworkController.h"
#include "app/community/UserData.h"
#include "app/core/TrainingData.h"
#include "app/main/AppTypes.h"
#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Analytics.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr float FRAME = 1 / 60.f;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Resident memory of this process in MB (VmRSS).
double ResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            return std::stod(line.substr(6)) / 1024;
    }
    return 0;
}

// Heap in use in MB, large blocks included.
double HeapMb()
{
    struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024 * 1024);
}

// The content's levels repeated up to `count`, numbered 1..count and chained by `previous`; the
// copies have no article, so the study list stays as the content has it. Lives as long as the
// process.
std::vector<const Model::TrainingData*> LongLadder(int count)
{
    static std::deque<Model::TrainingData> made;
    std::vector<const Model::TrainingData*> content = Controller::Save::SaveController::LoadCatalogue();
    std::vector<const Model::TrainingData*> ladder;
    for (int i = 0; i < count && !content.empty(); ++i) {
        if (std::size_t(i) < content.size()) {
            ladder.push_back(content[std::size_t(i)]);
            continue;
        }
        Model::TrainingData& level = made.emplace_back(*content[std::size_t(i) % content.size()]);
        level.level = i + 1;
        level.previous = ladder.back();
        level.studyData = nullptr;
        ladder.push_back(&level);
    }
    return ladder;
}

struct App {
    std::filesystem::path data;
    std::unique_ptr<Engine::Scene> scene;
    std::unique_ptr<Engine::FrameLoop> loop;
    std::ostringstream out;
    std::unique_ptr<Engine::ScriptRunner> runner;
    // The main scene's load: its time and the heap before and after it.
    double loadMs = 0;
    double heapBeforeLoad = 0;
    double heapLoaded = 0;

    // `levels` > 0 replaces the content's ladder with LongLadder(levels).
    explicit App(int levels = 0)
    {
        char folder[] = "/tmp/kelvara-lists-XXXXXX";
        data = mkdtemp(folder);
        Engine::Device::SetDataDirectory(data);
        Engine::Log::SetFile(data / "kelvara.log");
        Engine::Log::SetTerminalAnnouncementsOnly();
        Engine::Preferences::SetDirectory(data);
        Engine::Analytics::SetEnabled(false);
        Engine::Resources::SetContentRoot(KELVARA_CONTENT_SOURCE);
        Main::RegisterAppTypes();
        Controller::Save::SaveController::AllTrainings.Set(
            levels > 0 ? LongLadder(levels) : Controller::Save::SaveController::LoadCatalogue());
        scene = std::make_unique<Engine::Scene>();
        heapBeforeLoad = HeapMb();
        auto start = Clock::now();
        if (auto loaded = Engine::SceneLoader::LoadFile(*scene, std::filesystem::path(KELVARA_CONTENT_SOURCE) / "scenes" / "main.json"); !loaded)
            Fail(loaded.GetError().message);
        loadMs = Ms(Clock::now() - start);
        heapLoaded = HeapMb();
        loop = std::make_unique<Engine::FrameLoop>(*scene);
        runner = std::make_unique<Engine::ScriptRunner>(*loop, FRAME, out);
        Run("press //Tips/Tip1\npress //Tips/Tip2\npress //Tips/Tip3\npress //Tips/Tip4\npress //WelcomeDialog/Close\nframes 10");
    }

    void Run(const std::string& steps)
    {
        if (auto ran = runner->RunText(steps, "bench"); !ran)
            Fail(ran.GetError().message);
    }

    [[noreturn]] static void Fail(const std::string& message)
    {
        std::cerr << "lists_bench: " << message << '\n';
        std::_Exit(1);
    }
};

void Progress(int results)
{
    App app;
    std::vector<Controller::Save::Diagram> history;
    history.reserve(std::size_t(results));
    for (int i = 0; i < results; ++i) {
        Controller::Save::Diagram result("bench" + std::to_string(i));
        // One result an hour, values from 5 to 64 seconds.
        result.date = 638000000000000000LL + std::int64_t(i) * 36000000000LL;
        result.value = float(5 + (i * 37) % 60);
        result.name = "Normal";
        history.push_back(std::move(result));
    }
    *Controller::Save::SaveDiagramController::List = std::move(history);
    double heap = HeapMb();
    double resident = ResidentMb();
    auto start = Clock::now();
    // The press, the frame in which the chart is laid out and scrolled to its end, the frame in
    // which the polyline takes the points.
    app.Run("press //Tabs/Progress\nframes 2");
    double opened = Ms(Clock::now() - start);
    double heapAfter = HeapMb();
    double residentAfter = ResidentMb();
    auto frameStart = Clock::now();
    app.Run("frames 1");
    double frame = Ms(Clock::now() - frameStart);
    // The chart opens at its newest end.
    if (results > 0)
        app.Run("expect-visible //ChartPoints/Point" + std::to_string(results));
    std::printf("progress page, %d results: open %.1f ms, heap +%.1f MB, resident +%.1f MB (start-up: heap %.1f MB, resident %.1f MB), a frame after %.3f ms\n",
        results, opened, heapAfter - heap, residentAfter - resident, heap, resident, frame);
}

void Players(int players, int frames)
{
    App app;
    std::vector<UserData> table;
    table.reserve(std::size_t(players));
    for (int i = 0; i < players; ++i) {
        UserData record("player" + std::to_string(i));
        record.guid = "guid" + std::to_string(i);
        record.time = float(players - i);
        record.likes = i % 7;
        table.push_back(std::move(record));
    }
    auto* list = (*app.scene->Find("//PlayersPage"))->GetComponent<NetworkController>();
    double heap = HeapMb();
    auto start = Clock::now();
    list->InitializationOfList(table);
    double filled = Ms(Clock::now() - start);
    double heapAfter = HeapMb();
    // The tab's own reload finds no players table (none is set up) and leaves the rows.
    app.Run("press //Tabs/Players\nframes 5");
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        auto frameStart = Clock::now();
        app.loop->Step(FRAME);
        times.push_back(Ms(Clock::now() - frameStart));
    }
    std::sort(times.begin(), times.end());
    app.Run("expect-text //Players/player0/Name player0");
    std::printf("players page, %d rows: fill %.1f ms, heap +%.1f MB; frame median %.4f ms, slowest %.4f ms of %d\n", players, filled,
        heapAfter - heap, times[times.size() / 2], times.back(), frames);
}

void Levels(int levels, int frames)
{
    App app(levels);
    double heap = HeapMb();
    auto start = Clock::now();
    // The press and the frame in which the dialog lays its list out.
    app.Run("press //LevelsButton\nframes 1");
    double opened = Ms(Clock::now() - start);
    double heapAfter = HeapMb();
    app.Run("expect-visible //LevelList\nframes 30");
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        auto frameStart = Clock::now();
        app.loop->Step(FRAME);
        times.push_back(Ms(Clock::now() - frameStart));
    }
    std::sort(times.begin(), times.end());
    // The last row is there at once while every row is made; a virtual list is scrolled to it.
    std::string last = "//Levels/Level" + std::to_string(levels);
    app.Run("expect-text //Levels/Level1/Number 1");
    if (!app.scene->Find(last))
        app.Run("scroll-to //Level" + std::to_string(levels));
    app.Run("expect-text " + last + "/Number " + std::to_string(levels));
    std::printf("level list, %d levels: scene load %.1f ms, heap +%.1f MB; open %.2f ms, heap +%.2f MB; frame median %.4f ms, slowest %.4f ms of %d\n",
        levels, app.loadMs, app.heapLoaded - app.heapBeforeLoad, opened, heapAfter - heap, times[times.size() / 2], times.back(), frames);
}

// Runs `body` in a child process and waits for it.
template<typename Body>
void InChild(Body body)
{
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        body();
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(1);
}

}

int main(int argc, char** argv)
{
    std::vector<int> results;
    std::vector<int> players;
    std::vector<int> levels;
    int frames = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        int value = std::atoi(argv[i + 1]);
        if (option == "--results")
            results.push_back(value);
        else if (option == "--players")
            players.push_back(value);
        else if (option == "--levels")
            levels.push_back(value);
        else if (option == "--frames")
            frames = value;
    }
    if (results.empty() && players.empty() && levels.empty()) {
        results = { 0, 10000, 100000 };
        players = { 10000, 1000000 };
        levels = { 31, 1000 };
    }
    for (int count : results)
        InChild([count] { Progress(count); });
    for (int count : players)
        InChild([count, frames] { Players(count, frames); });
    for (int count : levels)
        InChild([count, frames] { Levels(count, frames); });
    return 0;
}
