#pragma once

#include "engine/core/Result.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

// One player of the players table. The record's key in the table is its name.
struct UserData {
    std::string name;
    std::string guid;
    int likes = 0;
    float time = 0;

    UserData() = default;
    // A new player: `name`, a fresh GUID, no likes, no training time.
    explicit UserData(std::string name);

    // The JSON object with "name", "guid", "likes", "time" in this order.
    nlohmann::ordered_json ToJson() const;
    // Reads a record: members by name, missing or null members left at their zero value. Fails
    // when `value` is not an object, a member has the wrong type, or likes or time are below
    // zero (or time beyond a float).
    static Engine::Result<UserData> FromJson(const nlohmann::ordered_json& value);
    static Engine::Result<UserData> FromJson(const nlohmann::json& value);

    // The pretty-printed JSON form.
    std::string ToString() const;
};
