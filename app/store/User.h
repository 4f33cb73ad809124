#pragma once

#include "app/core/Enums.h"
#include "app/store/StoredRecord.h"
#include "engine/nrbf/ClassMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Controller::Save {

// The user profile: experience, training time and days, the day bookkeeping, one-time flags, the
// chosen exercise kind and the registered player name. The defaults are those of a new profile.
// Moments are local date-time ticks (100 ns since 00:00 of 1 January of year 1).
class User : public StoredRecord<User> {
public:
    static constexpr std::string_view CLASS_NAME = "Controller.Save.SaveUserController+User";
    static constexpr std::string_view COUNT_DOWN_CLASS_NAME = "Core.CountDown";

    explicit User(std::string fileName = {})
        : StoredRecord(std::move(fileName)) { }

    // The stored members in declaration order (countDown as the enumeration Core.CountDown, an
    // absent name as null), then the inherited fileName.
    static const Nrbf::ClassMap<User>& Members();

    bool operator==(const User&) const = default;

    std::int64_t lastSession = 0;
    bool isLevelUpdate = false;
    std::int64_t installDay = 0;
    // Seconds.
    float amountTrainingTime = 0.0f;
    std::int32_t trainingDay = 1;
    std::int32_t experience = 0;
    std::int32_t trainingCount = 0;
    Core::CountDown countDown = Core::CountDown::Breath;
    bool isTrainingDaysUpdate = false;
    bool isTip = false;
    // None until the user registers a player name.
    std::optional<std::string> name;
};

}
