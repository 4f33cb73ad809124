#pragma once

#include "engine/nrbf/Types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Nrbf {

struct Object;

// An absent object: ObjectNull and the null runs of ObjectNullMultiple.
struct Null {
    bool operator==(const Null&) const = default;
};

// A MemberReference: the object with this id stands elsewhere in the stream.
struct Reference {
    std::int32_t idRef = 0;
    bool operator==(const Reference&) const = default;
};

// The primitives that no plain C++ type stands for unambiguously.
struct Char {
    char32_t value = 0;
    bool operator==(const Char&) const = default;
};
struct Decimal {
    std::string text;
    bool operator==(const Decimal&) const = default;
};
struct TimeSpan {
    std::int64_t ticks = 0;
    bool operator==(const TimeSpan&) const = default;
};
struct DateTime {
    // Ticks in the low 62 bits, the date-time kind in the top two, as the format stores them.
    std::uint64_t bits = 0;
    bool operator==(const DateTime&) const = default;
};

// One value of a stream: a primitive, a string object, a class object, a reference or null.
// Class objects are shared and immutable once built, so values copy cheaply.
using Value = std::variant<Null, bool, std::uint8_t, std::int8_t, std::int16_t, std::uint16_t,
    std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double, Char, Decimal,
    TimeSpan, DateTime, std::string, Reference, std::shared_ptr<const Object>>;

// The primitive type a value stands for, or none for strings, objects, references and null.
std::optional<PrimitiveType> PrimitiveTypeOf(const Value& value);
// A short description of what a value holds ("Int32", "a string", "an object of Core.CountDown"),
// for messages.
std::string DescribeValue(const Value& value);

}
