// kelvara-level-change-loop DATA_DIR: changes the selected level through the level list's own
// code (TrainingController and its LevelItem rows, a row's tap as the window delivers it), in a
// tight loop until it is killed. On its first start in DATA_DIR it opens every level. It prints on
// standard output, each line as soon as it holds:
//   start selected=N        the levels selected once the level records are loaded (and repaired,
//                           the repair's writes done), comma-separated
//   change from=A to=B      before the tap on level B's row while level A is selected
//   changed to=B            once the change's writes are done
// so that a parent that kills it knows which change was under way. An error logged ends it with
// exit code 1.
#include "app/core/TrainingData.h"
#include "app/i18n/I18nModule.h"
#include "app/progression/LevelItem.h"
#include "app/progression/ProgressionModule.h"
#include "app/progression/TrainingController.h"
#include "app/shell/ShellModule.h"
#include "app/store/SaveController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/Button.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/FrameLoop.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include <unistd.h>

using namespace Controller::Save;

namespace {

constexpr std::int32_t LEVELS = 8;

// The level list and what its taps need: the rows' template, the confirmation it opens while an
// exercise runs (none runs here), and the exercise switcher whose gate every tap passes.
constexpr const char* SCENE = R"({"name": "Root", "children": [
    {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
    {"name": "List", "components": {"ScrollView": {"content": "Levels"}}, "children": [{"name": "Levels"}]},
    {"name": "Row", "template": true, "components": {"Button": {}, "LevelItem": {"level": "Number", "selected": "Selected", "button": "."}},
     "children": [{"name": "Number", "components": {"Text": {}}}, {"name": "Selected", "components": {"Image": {}}}]},
    {"name": "ChangeLevelConfirm", "components": {"CanvasGroup": {"alpha": 0}, "ConfirmationDialog": {"overlay": "../Overlay"}}},
    {"name": "Switcher", "components": {"CountDownSwitcherController": {}}},
    {"name": "Ladder", "components": {"TrainingController": {"scrollRect": "../List", "levelItemTemplate": "../Row",
        "changeLevel": "../ChangeLevelConfirm"}}}]})";

void Say(const std::string& line)
{
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

void FinishWrites()
{
    Engine::ThreadPool::Shared().WaitIdle();
    Engine::MainThread::Drain();
}

std::string SelectedLevels()
{
    std::string levels;
    for (const Training& record : *SaveTrainingController::List) {
        if (record.isSelected)
            levels += (levels.empty() ? "" : ",") + std::to_string(record.level);
    }
    return levels.empty() ? "none" : levels;
}

// A first start in the folder opens every level, so that any row can be tapped.
void OpenEveryLevel(const std::filesystem::path& ready)
{
    if (std::filesystem::exists(ready))
        return;
    for (Training& record : *SaveTrainingController::List) {
        record.isOpen = true;
        SaveTrainingController::Save(record);
    }
    // No start-up grants: they would reach levels on their own.
    SaveUserController::Model->isLevelUpdate = true;
    SaveUserController::AddExperience(0);
    FinishWrites();
    std::ofstream(ready) << "ready\n";
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kelvara-level-change-loop DATA_DIR\n";
        return 2;
    }
    std::filesystem::path data = argv[1];
    Engine::Device::SetDataDirectory(data);
    Engine::Log::SetEchoToStderr(false);
    Engine::Log::AddSink([](Engine::LogLevel level, std::string_view line) {
        // The repair's warnings go to the error file too, for whoever reads it after a failure.
        std::cerr << "kelvara-level-change-loop: " << line << "\n";
        if (level == Engine::LogLevel::Error)
            std::_Exit(1);
    });
    Engine::RegisterEngineTypes();
    // The level rows read their spoken states from text assets, as in the application.
    I18nModule::RegisterTypes();
    ShellModule::RegisterTypes();
    ProgressionModule::RegisterTypes();

    std::deque<Model::TrainingData> levels(LEVELS);
    std::vector<const Model::TrainingData*> catalogue;
    for (std::int32_t i = 0; i < LEVELS; ++i) {
        levels[std::size_t(i)].level = i + 1;
        levels[std::size_t(i)].repetition = 3;
        levels[std::size_t(i)].experienceNeed = 10 * (i + 1);
        catalogue.push_back(&levels[std::size_t(i)]);
    }
    SaveController::AllTrainings.Set(catalogue);

    OpenEveryLevel(data / "ready");
    // The set-up's repair, if any, is on disk before the parent is told what is selected.
    (void)*SaveTrainingController::List;
    FinishWrites();
    Say("start selected=" + SelectedLevels());

    Engine::Scene scene;
    Engine::FrameLoop loop { scene };
    auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(SCENE));
    if (!loaded) {
        std::cerr << "kelvara-level-change-loop: " << loaded.GetError().message << "\n";
        return 1;
    }
    loop.Step(1 / 60.f);
    auto& ladder = Controller::TrainingController::Instance();

    std::mt19937 random(unsigned(::getpid()));
    while (true) {
        const Controller::Save::Training* current = ladder.SelectedTraining();
        std::int32_t from = current ? current->level : 0;
        std::int32_t to = std::int32_t(random() % (LEVELS - 1)) + 1;
        if (to >= from)
            ++to;
        Say("change from=" + std::to_string(from) + " to=" + std::to_string(to));
        auto row = scene.Find("Root/List/Levels/Level" + std::to_string(to));
        if (!row) {
            std::cerr << "kelvara-level-change-loop: " << row.GetError().message << "\n";
            return 1;
        }
        (*row)->GetComponent<Engine::Button>()->onClick.Invoke();
        FinishWrites();
        Say("changed to=" + std::to_string(to));
    }
}
