#include "app/store/SaveTrainingController.h"

#include "app/core/TrainingData.h"
#include "app/store/SaveController.h"
#include "engine/core/Log.h"
#include "engine/services/ThreadPool.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace Controller::Save {

namespace {

using Training = SaveTrainingController::Training;

// Stored records whose level has no asset in the catalogue are dropped from the list: every
// user of the list needs the level data. Their files stay on disk untouched.
void DropRecordsWithoutLevelData(std::vector<Training>& list)
{
    std::erase_if(list, [](const Training& record) {
        if (record.data)
            return false;
        Engine::Log::Warning("the level record " + SaveController::PathOf(record, SaveController::Trainings).string() + " names level " + std::to_string(record.level)
            + ", which is not in the level catalogue; its file is kept and the record is left out");
        return true;
    });
}

// Two separate writes make up every change of selection, so a process that ended between them
// can leave no record selected. The lowest open level is selected then, or, with no open level,
// the first level is opened and selected as on a first start; the repaired record is saved.
Training* RepairSelection(std::vector<Training>& list)
{
    if (list.empty() || std::any_of(list.begin(), list.end(), [](const Training& record) { return record.isSelected; }))
        return nullptr;
    auto open = std::find_if(list.begin(), list.end(), [](const Training& record) { return record.isOpen; });
    Training& chosen = open != list.end() ? *open : list.front();
    chosen.isOpen = true;
    chosen.isSelected = true;
    Engine::Log::Warning("no level record was selected; selected level " + std::to_string(chosen.level));
    return &chosen;
}

}

void SaveTrainingController::SetUp()
{
    auto list = SaveController::Deserialize<Training>(SaveController::Trainings);
    // Where the records of each level are in the list, so that a long ladder with many stored
    // records is joined in one pass. A record made for an asset joins it too: a later asset of the
    // same level gives its data to that record.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> recordsOfLevel;
    for (std::size_t i = 0; i < list.size(); ++i)
        recordsOfLevel[list[i].level].push_back(i);
    for (const Model::TrainingData* asset : *SaveController::AllTrainings) {
        if (auto found = recordsOfLevel.find(asset->Level()); found != recordsOfLevel.end()) {
            for (std::size_t i : found->second)
                list[i].data = asset;
            continue;
        }
        Training record = CreateTraining(*asset);
        if (list.empty()) {
            record.isOpen = true;
            record.isSelected = true;
        }
        recordsOfLevel[record.level].push_back(list.size());
        list.push_back(std::move(record));
    }
    DropRecordsWithoutLevelData(list);
    std::stable_sort(list.begin(), list.end(), [](const Training& a, const Training& b) { return a.level < b.level; });
    Training* repaired = RepairSelection(list);
    std::size_t repairedIndex = repaired ? std::size_t(repaired - list.data()) : 0;
    List.Set(std::move(list));
    if (repaired)
        Save((*List)[repairedIndex]);
}

Training SaveTrainingController::CreateTraining(const Model::TrainingData& data)
{
    Training record(std::to_string(data.Level()));
    record.level = data.Level();
    record.data = &data;
    return record;
}

Training* SaveTrainingController::GetSelectedTraining()
{
    for (Training& record : List) {
        if (record.isSelected)
            return &record;
    }
    return nullptr;
}

void SaveTrainingController::Save(const Training& model)
{
    SaveController::SaveFile(model, SaveController::Trainings);
}

void SaveTrainingController::ResetForTests()
{
    Engine::ThreadPool::Shared().WaitIdle();
    List.Reset();
}

}
