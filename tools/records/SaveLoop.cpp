// kelvara-save-loop DATA_DIR: changes and saves every kind of record in a loop, the way the
// frame thread does, until it is killed. The record store's crash test kills it with SIGKILL at
// random moments and then checks that every record file is still readable.
#include "app/core/TrainingData.h"
#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"

#include <chrono>
#include <deque>
#include <fstream>
#include <iostream>
#include <thread>

using namespace Controller::Save;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kelvara-save-loop DATA_DIR\n";
        return 2;
    }
    std::filesystem::path data = argv[1];
    Engine::Device::SetDataDirectory(data);
    Engine::Log::SetEchoToStderr(false);

    std::deque<Model::TrainingData> levels(5);
    std::vector<const Model::TrainingData*> catalogue;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        levels[i].level = std::int32_t(i + 1);
        levels[i].repetition = 3;
        catalogue.push_back(&levels[i]);
    }
    SaveController::AllTrainings.Set(catalogue);

    for (long iteration = 0;; ++iteration) {
        SaveUserController::AddTraining();
        SaveUserController::AddTrainingTime(1.5f);
        auto& list = *SaveTrainingController::List;
        auto& record = list[std::size_t(iteration) % list.size()];
        record.isReached = !record.isReached;
        SaveTrainingController::Save(record);
        if (iteration % 20 == 0)
            SaveDiagramController::Add("result " + std::to_string(iteration), float(iteration));
        Engine::MainThread::Drain();
        if (iteration == 0) {
            // Every level has its file before the parent may kill us: the test counts them.
            for (auto& level : list)
                SaveTrainingController::Save(level);
            Engine::ThreadPool::Shared().WaitIdle();
            std::ofstream(data / "ready") << "ready\n";
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}
