/*
 * Converts a player record to and from its JSON form. One template reads both the sorted and the
 * order-keeping JSON types, so the two FromJson overloads apply identical rules. Reading stops at
 * the first member of the wrong type and returns an error in place of a partly filled record.
 */
#include "app/community/UserData.h"

#include "engine/services/Guid.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

UserData::UserData(std::string name)
    : name(std::move(name))
    , guid(Engine::Guid::NewGuid())
{
}

nlohmann::ordered_json UserData::ToJson() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["name"] = name;
    json["guid"] = guid;
    json["likes"] = likes;
    // JSON has no notation for NaN or infinity, so such a time is written as 0.
    json["time"] = std::isfinite(time) ? time : 0.0f;
    return json;
}

namespace {

template<typename Json>
Engine::Result<UserData> ReadRecord(const Json& value)
{
    if (!value.is_object())
        return Engine::MakeError("a player record is a JSON object, got " + std::string(value.type_name()));
    UserData record;
    auto text = [&](const char* member, std::string& field) -> Engine::Result<void> {
        auto it = value.find(member);
        if (it == value.end() || it->is_null())
            return {};
        if (!it->is_string())
            return Engine::MakeError(std::string("a player's \"") + member + "\" is a text, got " + it->dump());
        field = it->template get<std::string>();
        return {};
    };
    KELVARA_TRY_VOID(text("name", record.name));
    KELVARA_TRY_VOID(text("guid", record.guid));
    if (auto it = value.find("likes"); it != value.end() && !it->is_null()) {
        // A value that is not a number becomes NaN, which equals nothing, so the single test below
        // rejects it together with fractions and values too large for int. 3.0 is read as 3, while
        // 2.5 fails.
        double likes = it->is_number() ? it->template get<double>() : std::nan("");
        if (!(likes == std::floor(likes) && std::abs(likes) <= std::numeric_limits<int>::max()))
            return Engine::MakeError("a player's \"likes\" is a whole number, got " + it->dump());
        record.likes = int(likes);
    }
    if (auto it = value.find("time"); it != value.end() && !it->is_null()) {
        if (!it->is_number())
            return Engine::MakeError("a player's \"time\" is a number, got " + it->dump());
        // The sign is not tested here; UserItem::ConvertTime shows a negative time as zero.
        record.time = it->template get<float>();
    }
    return record;
}

}

Engine::Result<UserData> UserData::FromJson(const nlohmann::ordered_json& value) { return ReadRecord(value); }

Engine::Result<UserData> UserData::FromJson(const nlohmann::json& value) { return ReadRecord(value); }

std::string UserData::ToString() const { return ToJson().dump(4); }
