#pragma once

#include "app/store/NrbfDocument.h"
#include "app/store/NrbfObject.h"
#include "app/store/Serialize.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Model {
class TrainingData;
}

namespace Controller::Save {

// The progress record of one level: whether it is open, selected and reached. Stored in
// Save/Trainings under the level number.
class Training : public Serialize {
public:
    static constexpr std::string_view CLASS_NAME = "Controller.Save.SaveTrainingController+Training";

    explicit Training(std::string fileName = {}) : Serialize(std::move(fileName)) { }

    // The record as the stored object: level, isOpen, isSelected, isReached, fileName.
    NrbfObject ToNrbf() const;
    // The record held by the root of `document`; members it lacks keep their defaults.
    static Engine::Result<Training> FromNrbf(const NrbfDocument& document);

    Engine::Result<std::vector<std::uint8_t>> Encode() const override;
    static Engine::Result<Training> Decode(std::span<const std::uint8_t> bytes);

    bool operator==(const Training&) const = default;

    std::int32_t level = 0;
    bool isOpen = false;
    bool isSelected = false;
    bool isReached = false;
    // The level asset. Never stored: after loading it is relinked by level number.
    const Model::TrainingData* data = nullptr;
};

}
