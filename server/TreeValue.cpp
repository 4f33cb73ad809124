/*
 * Converts JSON between the form clients exchange and the form the tree stores, measures nesting
 * and reads numeric keys. Normalize and Render walk a value recursively and finish the children
 * before deciding what the parent becomes. Neither sets a depth limit of its own, whereas
 * TextNestingDepth scans without recursion and can measure a body before it is parsed.
 */
#include "server/TreeValue.h"

#include "server/DatabasePath.h"

#include <cmath>
#include <limits>
#include <string>

namespace Server {

using nlohmann::json;

namespace {

constexpr double MAX_EXACT_INTEGER = 9007199254740992.0;

// Signed integers pass unchanged, and unsigned ones become signed when they fit; 2^63 does not and
// becomes a double. Among floats, 5.0 turns into 5 and 5.5 stays.
Engine::Result<json> NormalizeNumber(const json& value)
{
    if (value.is_number_integer() && !value.is_number_unsigned())
        return json(value.get<int64_t>());
    if (value.is_number_unsigned()) {
        auto number = value.get<uint64_t>();
        if (number <= uint64_t(std::numeric_limits<int64_t>::max()))
            return json(int64_t(number));
        return json(double(number));
    }
    double number = value.get<double>();
    if (!std::isfinite(number))
        return Engine::MakeError("Invalid data; a number is out of range");
    if (std::floor(number) == number && std::fabs(number) <= MAX_EXACT_INTEGER)
        return json(int64_t(number));
    return json(number);
}

}

// Emptiness travels upward: {"a": [null, {}], "b": 5.0} becomes {"b": 5}, since the array loses
// both elements and then vanishes itself. Gaps in an array survive in the keys, so ["x", null,
// "y"] becomes {"0": "x", "2": "y"}. The first error ends the whole conversion.
Engine::Result<json> TreeValue::Normalize(const json& value)
{
    switch (value.type()) {
    case json::value_t::null:
        return json();
    case json::value_t::boolean:
    case json::value_t::string:
        return value;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
        return NormalizeNumber(value);
    case json::value_t::array: {
        json object = json::object();
        for (size_t i = 0; i < value.size(); ++i) {
            json child = KELVARA_TRY(Normalize(value[i]));
            if (!child.is_null())
                object[std::to_string(i)] = std::move(child);
        }
        return object.empty() ? json() : object;
    }
    case json::value_t::object: {
        json object = json::object();
        for (const auto& [key, member] : value.items()) {
            // Checked before the member, so a bad key is refused even when its value is null and
            // would be dropped.
            std::string error = DatabasePath::KeyError(key);
            if (!error.empty())
                return Engine::MakeError("Invalid data; " + error);
            json child = KELVARA_TRY(Normalize(member));
            if (!child.is_null())
                object[key] = std::move(child);
        }
        return object.empty() ? json() : object;
    }
    default:
        return Engine::MakeError("Invalid data; couldn't parse JSON object, array, or value.");
    }
}

json TreeValue::Render(json value)
{
    if (!value.is_object())
        return value;
    int64_t largest = -1;
    bool allIndexes = true;
    for (auto& [key, member] : value.items()) {
        member = Render(std::move(member));
        auto index = ArrayIndex(key);
        if (!index)
            allIndexes = false;
        else if (*index > largest)
            largest = *index;
    }
    // Keys 0 and 2 compare 4 with 3 and become an array with null at 1; keys 0 and 3 compare 4
    // with 4 and stay an object. The test also keeps the array shorter than twice the member
    // count, so a lone key "2000000000" does not allocate a huge one.
    if (!allIndexes || value.empty() || int64_t(value.size()) * 2 <= largest + 1)
        return value;
    json array = json::array();
    array.get_ref<json::array_t&>().resize(size_t(largest + 1));
    for (auto& [key, member] : value.items())
        array[size_t(*ArrayIndex(key))] = std::move(member);
    return array;
}

size_t TreeValue::Depth(const json& value)
{
    if (!value.is_object() && !value.is_array())
        return 0;
    size_t deepest = 0;
    for (const auto& member : value)
        deepest = std::max(deepest, Depth(member));
    return deepest + 1;
}

// Brackets inside strings are skipped, so {"a": "[["} has depth 1, and the escaped flag keeps \"
// from ending a string early. A stray closing bracket at depth 0 is ignored, because the unsigned
// count would wrap.
size_t TreeValue::TextNestingDepth(std::string_view text)
{
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Each number has one accepted spelling, so two different keys cannot claim the same slot in
// Render. Ten digits hold 2147483647 and cannot overflow the int64_t; the final test then refuses
// "2147483648".
std::optional<int64_t> TreeValue::ArrayIndex(std::string_view key)
{
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == '0'))
        return std::nullopt;
    int64_t number = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    if (number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return number;
}

std::optional<int32_t> TreeValue::IntegerKey(std::string_view key)
{
    bool negative = !key.empty() && key[0] == '-';
    std::string_view digits = negative ? key.substr(1) : key;
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && (digits.size() > 1 || negative)))
        return std::nullopt;
    int64_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    // Applied before the range test, which lets "-2147483648" through while "2147483648" is
    // refused.
    if (negative)
        number = -number;
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return int32_t(number);
}

}
