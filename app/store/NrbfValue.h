#pragma once

#include "app/store/NrbfTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Controller::Save {

struct NrbfObject;

// An absent object: ObjectNull and the null runs of ObjectNullMultiple.
struct NrbfNull {
    bool operator==(const NrbfNull&) const = default;
};

// A MemberReference: the object with this id stands elsewhere in the stream.
struct NrbfReference {
    std::int32_t idRef = 0;
    bool operator==(const NrbfReference&) const = default;
};

// The primitives that no plain C++ type stands for unambiguously.
struct NrbfChar {
    char32_t value = 0;
    bool operator==(const NrbfChar&) const = default;
};
struct NrbfDecimal {
    std::string text;
    bool operator==(const NrbfDecimal&) const = default;
};
struct NrbfTimeSpan {
    std::int64_t ticks = 0;
    bool operator==(const NrbfTimeSpan&) const = default;
};
struct NrbfDateTime {
    // Ticks in the low 62 bits, the date-time kind in the top two, as the format stores them.
    std::uint64_t bits = 0;
    bool operator==(const NrbfDateTime&) const = default;
};

// One value of a stream: a primitive, a string object, a class object, a reference or null.
// Class objects are shared and immutable once built, so values copy cheaply.
using NrbfValue = std::variant<NrbfNull, bool, std::uint8_t, std::int8_t, std::int16_t, std::uint16_t,
    std::int32_t, std::uint32_t, std::int64_t, std::uint64_t, float, double, NrbfChar, NrbfDecimal,
    NrbfTimeSpan, NrbfDateTime, std::string, NrbfReference, std::shared_ptr<const NrbfObject>>;

// The primitive type a value stands for, or none for strings, objects, references and null.
std::optional<NrbfPrimitiveType> NrbfPrimitiveTypeOf(const NrbfValue& value);
// A short description of what a value holds ("Int32", "a string", "an object of Core.CountDown"),
// for messages.
std::string NrbfDescribe(const NrbfValue& value);

}
