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

std::string LevelNumbers(const std::vector<Training*>& records)
{
    std::string text;
    for (const Training* record : records)
        text += (text.empty() ? "" : ", ") + std::to_string(record->level);
    return text;
}

// A change of selection writes the new record before the old one, so a process that ended
// between the two leaves both selected; files of older versions, or edited ones, may hold none,
// or a selected level that is not open. One selected open record is kept: the highest open level
// among the selected ones, else the highest open level, else the first level, opened as on a
// first start. Returns the records changed, the selected one first, so that it is saved first.
std::vector<Training*> RepairSelection(std::vector<Training>& list)
{
    std::vector<Training*> selected;
    Training* highestOpen = nullptr;
    Training* highestSelectedOpen = nullptr;
    for (Training& record : list) {
        if (record.isSelected)
            selected.push_back(&record);
        if (record.isOpen)
            highestOpen = &record;
        if (record.isOpen && record.isSelected)
            highestSelectedOpen = &record;
    }
    if (list.empty() || (selected.size() == 1 && selected.front()->isOpen))
        return {};
    Training* chosen = highestSelectedOpen ? highestSelectedOpen : highestOpen ? highestOpen
                                                                               : &list.front();
    std::vector<Training*> changed { chosen };
    chosen->isOpen = true;
    chosen->isSelected = true;
    for (Training* record : selected) {
        if (record == chosen)
            continue;
        record->isSelected = false;
        changed.push_back(record);
    }
    std::string found = selected.empty() ? "no level record was selected"
                                         : "the level records had level " + LevelNumbers(selected) + (selected.size() == 1 ? " selected, which is not open" : " selected");
    Engine::Log::Warning(found + "; selected level " + std::to_string(chosen->level));
    return changed;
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
    std::vector<Training*> repaired = RepairSelection(list);
    std::vector<std::size_t> repairedIndices;
    for (Training* record : repaired)
        repairedIndices.push_back(std::size_t(record - list.data()));
    List.Set(std::move(list));
    // The selected record first, then the unselected ones: an end before the last write still
    // leaves a record selected.
    std::vector<const Serialize*> writes;
    for (std::size_t index : repairedIndices)
        writes.push_back(&(*List)[index]);
    SaveController::SaveFilesInOrder(writes, SaveController::Trainings);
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

void SaveTrainingController::SaveSelection(const Training& selected, const Training& deselected)
{
    const Serialize* writes[] = { &selected, &deselected };
    SaveController::SaveFilesInOrder(writes, SaveController::Trainings);
}

void SaveTrainingController::ResetForTests()
{
    Engine::ThreadPool::Shared().WaitIdle();
    List.Reset();
}

}
