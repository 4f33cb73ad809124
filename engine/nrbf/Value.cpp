/*
 * Sorts the alternatives of Value into primitives and the rest by visiting the variant.
 * DescribeValue asks PrimitiveTypeOf first and finds its own words only for what that leaves over,
 * so both agree on what counts as a primitive.
 */
#include "engine/nrbf/Value.h"

#include "engine/core/Overloaded.h"
#include "engine/nrbf/Object.h"

namespace Nrbf {

namespace {

using Engine::Overloaded;

}

std::optional<PrimitiveType> PrimitiveTypeOf(const Value& value)
{
    using T = PrimitiveType;
    // The generic case at the end takes null, strings, references and objects. For an exact type
    // match the compiler prefers the plain lambdas to it, and it wins over any conversion, so a
    // new alternative without its own lambda gives none instead of passing as some number type.
    return std::visit(Overloaded {
                          [](bool) -> std::optional<T> { return T::Boolean; },
                          [](std::uint8_t) -> std::optional<T> { return T::Byte; },
                          [](std::int8_t) -> std::optional<T> { return T::SByte; },
                          [](std::int16_t) -> std::optional<T> { return T::Int16; },
                          [](std::uint16_t) -> std::optional<T> { return T::UInt16; },
                          [](std::int32_t) -> std::optional<T> { return T::Int32; },
                          [](std::uint32_t) -> std::optional<T> { return T::UInt32; },
                          [](std::int64_t) -> std::optional<T> { return T::Int64; },
                          [](std::uint64_t) -> std::optional<T> { return T::UInt64; },
                          [](float) -> std::optional<T> { return T::Single; },
                          [](double) -> std::optional<T> { return T::Double; },
                          [](const Char&) -> std::optional<T> { return T::Char; },
                          [](const Decimal&) -> std::optional<T> { return T::Decimal; },
                          [](const TimeSpan&) -> std::optional<T> { return T::TimeSpan; },
                          [](const DateTime&) -> std::optional<T> { return T::DateTime; },
                          [](const auto&) -> std::optional<T> { return std::nullopt; },
                      },
        value);
}

std::string DescribeValue(const Value& value)
{
    // All primitives leave here; the generic case below exists because visit must compile for
    // every alternative.
    if (auto primitive = PrimitiveTypeOf(value))
        return std::string(PrimitiveTypeName(*primitive));
    return std::visit(Overloaded {
                          [](const Null&) { return std::string("null"); },
                          [](const std::string&) { return std::string("a string"); },
                          [](const Reference& reference) { return "a reference to object " + std::to_string(reference.idRef); },
                          [](const std::shared_ptr<const Object>& object) {
                              // An empty object pointer is described as null, just as WriteValue
                              // treats it.
                              return object ? "an object of " + object->ClassName() : std::string("null");
                          },
                          [](const auto&) { return std::string("a primitive"); },
                      },
        value);
}

}
