#pragma once

#include "app/store/StoredRecord.h"
#include "engine/nrbf/ClassMap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Model {
class TrainingData;
}

namespace Controller::Save {

// The progress record of one level: whether it is open, selected and reached. Stored in
// Save/Trainings under the level number.
class Training : public StoredRecord<Training> {
public:
    static constexpr std::string_view CLASS_NAME = "Controller.Save.SaveTrainingController+Training";

    explicit Training(std::string fileName = {})
        : StoredRecord(std::move(fileName)) { }

    // The stored members: level, isOpen, isSelected, isReached, then the inherited fileName.
    static const Nrbf::ClassMap<Training>& Members();

    bool operator==(const Training&) const = default;

    std::int32_t level = 0;
    bool isOpen = false;
    bool isSelected = false;
    bool isReached = false;
    // The level asset. Never stored: after loading it is relinked by level number.
    const Model::TrainingData* data = nullptr;
};

}
