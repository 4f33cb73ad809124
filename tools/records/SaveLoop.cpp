// kelvara-save-loop DATA_DIR: changes and saves every kind of record through the record
// controllers, the way the frame thread does, in a tight loop until it is killed. Every stored
// count only grows: the profile's training count, experience and training time, the number of
// open levels and the number of results. After each batch of saves it waits until the writes
// are done and prints one line on standard output,
//   saved count=N experience=N time=S open=N results=N
// so that a parent that kills it knows which values were on disk before the kill. "ready" is
// created in DATA_DIR once every level has its file. A failed write ends it with exit code 1, and
// so does a data directory that another copy holds (it keeps the directory's lock while it runs).
#include "app/core/TrainingData.h"
#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/DataDirectoryLock.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <random>

#include <unistd.h>

using namespace Controller::Save;

namespace {

constexpr std::size_t LEVELS = 5;
// Training counts between two level openings.
constexpr std::int32_t COUNTS_PER_LEVEL = 40;
// Every so many saves of the profile a result is added.
constexpr std::int32_t COUNTS_PER_RESULT = 8;

std::size_t OpenLevels(const std::vector<Training>& list)
{
    std::size_t open = 0;
    for (const auto& record : list)
        open += record.isOpen ? 1 : 0;
    return open;
}

// Opens the levels the training count has earned, moving the selection as the level list does:
// the new record is written selected before the old one is written unselected.
void OpenEarnedLevels(std::vector<Training>& list, std::int32_t count)
{
    std::size_t earned = std::min(LEVELS, std::size_t(1 + count / COUNTS_PER_LEVEL));
    for (std::size_t i = 1; i < earned; ++i) {
        if (list[i].isOpen)
            continue;
        list[i - 1].isSelected = false;
        list[i - 1].isReached = true;
        list[i].isOpen = true;
        list[i].isSelected = true;
        SaveTrainingController::SaveSelection(list[i], list[i - 1]);
    }
}

// One training as the application stores it: the profile three times, the level ladder, and
// now and then a result.
void SaveOneTraining(std::mt19937& random)
{
    SaveUserController::AddTraining();
    SaveUserController::AddExperience(SaveUserController::Model->experience + 3);
    SaveUserController::AddTrainingTime(1.0f);
    auto& list = *SaveTrainingController::List;
    OpenEarnedLevels(list, SaveUserController::Model->trainingCount);
    SaveTrainingController::Save(list[random() % list.size()]);
    if (SaveUserController::Model->trainingCount % COUNTS_PER_RESULT == 0)
        SaveDiagramController::Add("result", float(SaveUserController::Model->trainingCount));
}

}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kelvara-save-loop DATA_DIR\n";
        return 2;
    }
    std::filesystem::path data = argv[1];
    // Held until the loop is killed, as the application holds it: no other copy writes here meanwhile.
    std::error_code error;
    std::filesystem::create_directories(data, error);
    Engine::DataDirectoryLock::Failure failure = Engine::DataDirectoryLock::Failure::None;
    auto lock = Engine::DataDirectoryLock::Acquire(data, &failure);
    if (!lock) {
        std::cerr << "kelvara-save-loop: " << lock.GetError().message << "\n";
        return failure == Engine::DataDirectoryLock::Failure::HeldByAnother ? 1 : 2;
    }
    Engine::Device::SetDataDirectory(data);
    Engine::Log::SetEchoToStderr(false);
    Engine::Log::AddSink([](Engine::LogLevel level, std::string_view line) {
        if (level != Engine::LogLevel::Error)
            return;
        std::cerr << "kelvara-save-loop: " << line << "\n";
        std::_Exit(1);
    });

    std::deque<Model::TrainingData> levels(LEVELS);
    std::vector<const Model::TrainingData*> catalogue;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        levels[i].level = std::int32_t(i + 1);
        levels[i].repetition = 3;
        catalogue.push_back(&levels[i]);
    }
    SaveController::AllTrainings.Set(catalogue);

    std::mt19937 random(unsigned(::getpid()));
    for (long batch = 0;; ++batch) {
        if (batch == 0) {
            // Every level has its file before the first line: a parent may count them.
            for (auto& level : *SaveTrainingController::List)
                SaveTrainingController::Save(level);
        }
        int trainings = 1 + int(random() % 8);
        for (int i = 0; i < trainings; ++i)
            SaveOneTraining(random);
        Engine::ThreadPool::Shared().WaitIdle();
        Engine::MainThread::Drain();
        const auto& profile = *SaveUserController::Model;
        std::printf("saved count=%d experience=%d time=%.0f open=%zu results=%zu\n", profile.trainingCount, profile.experience,
            double(profile.amountTrainingTime), OpenLevels(*SaveTrainingController::List), SaveDiagramController::List->size());
        std::fflush(stdout);
        if (batch == 0)
            std::ofstream(data / "ready") << "ready\n";
    }
}
