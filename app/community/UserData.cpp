/*
 * Converts a player record to and from JSON. Both FromJson overloads run the same template, which
 * starts from a default record and overwrites just the members it finds, so the first bad member
 * ends the reading with an error and no partial record comes out.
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
    // JSON has no NaN or infinity and the library would write null for them, so such a time goes
    // out as 0.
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
        double likes = it->is_number() ? it->template get<double>() : std::nan("");
        // A value that is no number becomes NaN, which fails every comparison, so one test refuses
        // it along with 2.5, -1 and 2147483648, while 3.0 passes as 3. The upper bound also keeps
        // the cast to int defined.
        if (!(likes == std::floor(likes) && likes >= 0 && likes <= std::numeric_limits<int>::max()))
            return Engine::MakeError("a player's \"likes\" is a whole number from 0 up, got " + it->dump());
        record.likes = int(likes);
    }
    if (auto it = value.find("time"); it != value.end() && !it->is_null()) {
        // NaN again stands for a wrong type; the negated range below catches it, where a plain
        // test for below zero would not.
        double time = it->is_number() ? it->template get<double>() : std::nan("");
        // Seconds of training: never below zero, and within what the record's float holds.
        if (!(time >= 0 && time <= std::numeric_limits<float>::max()))
            return Engine::MakeError("a player's \"time\" is a number of seconds from 0 up, got " + it->dump());
        record.time = float(time);
    }
    return record;
}

}

Engine::Result<UserData> UserData::FromJson(const nlohmann::ordered_json& value) { return ReadRecord(value); }

Engine::Result<UserData> UserData::FromJson(const nlohmann::json& value) { return ReadRecord(value); }

std::string UserData::ToString() const { return ToJson().dump(4); }
