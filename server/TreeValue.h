#pragma once

#include "engine/core/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace Server {

// The conversions between JSON as clients send and read it and the tree as it is stored.
// Stored values hold objects and primitives only: arrays become objects keyed by index, nulls
// and empty objects vanish, and a float with an integral value of at most 2^53 is an integer,
// because the hosted database keeps every number as a double and answers 5.0 as 5.
class TreeValue {
public:
    // Checks every key of a request body and returns its stored form (null when nothing is left).
    static Engine::Result<nlohmann::json> Normalize(const nlohmann::json& value);
    // Shows objects whose keys are all array indexes as arrays when more than half of the
    // indexes up to the largest are present, missing ones as null, as the hosted database does.
    static nlohmann::json Render(nlohmann::json value);
    // Levels of objects and arrays: 0 for a primitive or null, 1 for {"a": 1}.
    static size_t Depth(const nlohmann::json& value);
    // The deepest bracket nesting of JSON text, counted without parsing it, so that a hostile
    // body is measured before anything recursive sees it.
    static size_t TextNestingDepth(std::string_view text);
    // A key written the way an array index is ("0", "17"; no sign, no leading zero), as a number.
    static std::optional<int64_t> ArrayIndex(std::string_view key);
    // A key that reads as a 32-bit integer ("-3", "0", "42"); such keys sort first, by value.
    static std::optional<int32_t> IntegerKey(std::string_view key);
};

}
