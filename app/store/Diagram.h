#pragma once

#include "app/store/NrbfDocument.h"
#include "app/store/NrbfObject.h"
#include "app/store/Serialize.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Controller::Save {

// One result-history entry: when it was taken (local date-time ticks), the measured value and the
// caption shown for it. Each entry has a file of its own, named by a GUID.
class Diagram : public Serialize {
public:
    static constexpr std::string_view CLASS_NAME = "Controller.Save.SaveDiagramController+Diagram";

    explicit Diagram(std::string fileName = {}) : Serialize(std::move(fileName)) { }

    // The record as the stored object: date, value, name, fileName.
    NrbfObject ToNrbf() const;
    // The record held by the root of `document`; members it lacks keep their defaults. A null
    // name reads as the empty string.
    static Engine::Result<Diagram> FromNrbf(const NrbfDocument& document);

    Engine::Result<std::vector<std::uint8_t>> Encode() const override;
    static Engine::Result<Diagram> Decode(std::span<const std::uint8_t> bytes);

    bool operator==(const Diagram&) const = default;

    std::int64_t date = 0;
    float value = 0.0f;
    std::string name;
};

}
