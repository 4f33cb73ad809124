#pragma once

#include "app/store/LazyStatic.h"
#include "app/store/Training.h"

#include <vector>

namespace Model {
class TrainingData;
}

namespace Controller::Save {

// The progress records of the level ladder: one Training per level, built on first use from the
// stored records and the level catalogue, kept for the whole process. The set-up leaves exactly
// one record selected: when the stored records hold none or several (a process ended during a
// change of selection), it selects the highest open level among the selected ones (with none,
// the highest open level), logs it and saves every record it changed. Frame thread only.
class SaveTrainingController {
    // Declared first: List names it in its initializer.
    static void SetUp();

public:
    using Training = Controller::Save::Training;

    // One record per level of the catalogue, in ascending level order. Other parts change the
    // records' flags in place and then call Save(). Records are never added or removed after the
    // set-up, so pointers to them stay valid.
    static inline LazyStatic<std::vector<Training>> List { &SetUp };

    // A new record for a level asset: named by the level number, closed, unselected, unreached.
    static Training CreateTraining(const Model::TrainingData& data);
    // The first selected record of List, or null when none is selected.
    static Training* GetSelectedTraining();
    // Queues a write of `model` into Save/Trainings and returns at once.
    static void Save(const Training& model);
    // Queues the writes of a change of selection: `selected`'s record reaches its file before
    // `deselected`'s does. A process ended between the two leaves both selected, which the next
    // start repairs to one of them, and never none.
    static void SaveSelection(const Training& selected, const Training& deselected);

    // Waits for the queued writes and forgets List, so that the next use reads the folder again.
    // Tests only.
    static void ResetForTests();
};

}
