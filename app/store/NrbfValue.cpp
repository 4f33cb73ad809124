/*
 * Classifies a value by the alternative its variant currently holds and words it for a reader.
 * NrbfDescribe asks NrbfPrimitiveTypeOf first and handles by itself just what that function does
 * not call a primitive: null, strings, references and objects.
 */
#include "app/store/NrbfValue.h"

#include "app/store/NrbfObject.h"
#include "engine/core/Overloaded.h"

namespace Controller::Save {

namespace {

using Engine::Overloaded;

}

std::optional<NrbfPrimitiveType> NrbfPrimitiveTypeOf(const NrbfValue& value)
{
    using T = NrbfPrimitiveType;
    // An exact parameter type wins over the generic last arm, which therefore receives the
    // non-primitive alternatives. A new primitive alternative needs an arm of its own here, or it
    // would silently count as none.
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
        [](const NrbfChar&) -> std::optional<T> { return T::Char; },
        [](const NrbfDecimal&) -> std::optional<T> { return T::Decimal; },
        [](const NrbfTimeSpan&) -> std::optional<T> { return T::TimeSpan; },
        [](const NrbfDateTime&) -> std::optional<T> { return T::DateTime; },
        [](const auto&) -> std::optional<T> { return std::nullopt; },
    }, value);
}

std::string NrbfDescribe(const NrbfValue& value)
{
    if (auto primitive = NrbfPrimitiveTypeOf(value))
        return std::string(NrbfPrimitiveTypeName(*primitive));
    // Primitives have already returned, yet the visitor must accept every alternative to compile,
    // hence the generic last arm.
    return std::visit(Overloaded {
        [](const NrbfNull&) { return std::string("null"); },
        [](const std::string&) { return std::string("a string"); },
        [](const NrbfReference& reference) { return "a reference to object " + std::to_string(reference.idRef); },
        [](const std::shared_ptr<const NrbfObject>& object) {
            // An empty object pointer reads the same as a stored null.
            return object ? "an object of " + object->ClassName() : std::string("null");
        },
        [](const auto&) { return std::string("a primitive"); },
    }, value);
}

}
