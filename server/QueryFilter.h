#pragma once

#include "server/RequestOptions.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace Server {

// One child of a queried location with the value it is ordered by: its own value for
// QueryOrder::Value, the value of the ordering child for QueryOrder::Child (null when the
// child lacks it). `isObject` marks an ordering value that is an object.
struct QueryChild {
    std::string key;
    nlohmann::json value;
    bool isObject = false;
};

// Orders, cuts and limits the children of a location as the hosted database does. Values
// order null first, then false, true, numbers ascending, strings by their bytes, objects last,
// with equal values ordered by key. Keys that read as 32-bit integers come before all other
// keys, by number; other keys order by their bytes.
class QueryFilter {
public:
    // The children that pass the query, in query order.
    static std::vector<QueryChild> Apply(std::vector<QueryChild> children, const Query& query);

    static int CompareKeys(std::string_view left, std::string_view right);
    static int CompareValues(const nlohmann::json& left, bool leftIsObject, const nlohmann::json& right, bool rightIsObject);
};

}
