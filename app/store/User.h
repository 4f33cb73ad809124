#pragma once

#include "app/core/Enums.h"
#include "app/store/NrbfDocument.h"
#include "app/store/NrbfObject.h"
#include "app/store/Serialize.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Controller::Save {

// The user profile: experience, training time and days, the day bookkeeping, one-time flags, the
// chosen exercise kind and the registered player name. The defaults are those of a new profile.
// Moments are local date-time ticks (100 ns since 00:00 of 1 January of year 1).
class User : public Serialize {
public:
    static constexpr std::string_view CLASS_NAME = "Controller.Save.SaveUserController+User";
    static constexpr std::string_view COUNT_DOWN_CLASS_NAME = "Core.CountDown";

    explicit User(std::string fileName = {}) : Serialize(std::move(fileName)) { }

    // The record as the stored object, members in stored order with the inherited fileName last.
    NrbfObject ToNrbf() const;
    // The record held by the root of `document`; members it lacks keep their defaults.
    static Engine::Result<User> FromNrbf(const NrbfDocument& document);

    Engine::Result<std::vector<std::uint8_t>> Encode() const override;
    static Engine::Result<User> Decode(std::span<const std::uint8_t> bytes);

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
