#pragma once

#include "app/store/StoredRecord.h"
#include "engine/nrbf/ClassMap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Controller::Save {

// One result-history entry: when it was taken (local date-time ticks), the measured value and the
// caption shown for it. Each entry has a file of its own, named by a GUID.
class Diagram : public StoredRecord<Diagram> {
public:
    static constexpr std::string_view CLASS_NAME = "Controller.Save.SaveDiagramController+Diagram";

    explicit Diagram(std::string fileName = {})
        : StoredRecord(std::move(fileName)) { }

    // The stored members: date, value, name (a null name reads as the empty string), then the
    // inherited fileName.
    static const Nrbf::ClassMap<Diagram>& Members();

    bool operator==(const Diagram&) const = default;

    std::int64_t date = 0;
    float value = 0.0f;
    std::string name;
};

}
