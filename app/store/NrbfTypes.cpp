/*
 * Translates between the format's numeric codes, the enum and readable names. Unknown input never
 * fails here: a bad primitive code gives no value, and the name functions answer "unknown".
 */
#include "app/store/NrbfTypes.h"

namespace Controller::Save {

std::optional<NrbfPrimitiveType> NrbfPrimitiveTypeFromCode(std::uint8_t code)
{
    // The valid codes run from 1 to 18 with a gap at 4. Checking before the cast keeps the enum to
    // values that have a name below.
    if (code < 1 || code > 18 || code == 4)
        return std::nullopt;
    return static_cast<NrbfPrimitiveType>(code);
}

std::string_view NrbfPrimitiveTypeName(NrbfPrimitiveType type)
{
    switch (type) {
    case NrbfPrimitiveType::Boolean: return "Boolean";
    case NrbfPrimitiveType::Byte: return "Byte";
    case NrbfPrimitiveType::Char: return "Char";
    case NrbfPrimitiveType::Decimal: return "Decimal";
    case NrbfPrimitiveType::Double: return "Double";
    case NrbfPrimitiveType::Int16: return "Int16";
    case NrbfPrimitiveType::Int32: return "Int32";
    case NrbfPrimitiveType::Int64: return "Int64";
    case NrbfPrimitiveType::SByte: return "SByte";
    case NrbfPrimitiveType::Single: return "Single";
    case NrbfPrimitiveType::TimeSpan: return "TimeSpan";
    case NrbfPrimitiveType::DateTime: return "DateTime";
    case NrbfPrimitiveType::UInt16: return "UInt16";
    case NrbfPrimitiveType::UInt32: return "UInt32";
    case NrbfPrimitiveType::UInt64: return "UInt64";
    case NrbfPrimitiveType::Null: return "Null";
    case NrbfPrimitiveType::String: return "String";
    }
    // Reached when a value cast from some other number matches no case; the switch has no default.
    return "unknown";
}

std::string_view NrbfRecordTypeName(std::uint8_t code)
{
    // The position in the table is the record code, so the order must not change: code 9 gives
    // "MemberReference". The last entry is 17, and codes from 18 up are unknown.
    static constexpr std::string_view names[] = {
        "SerializationHeaderRecord", "ClassWithId", "SystemClassWithMembers", "ClassWithMembers",
        "SystemClassWithMembersAndTypes", "ClassWithMembersAndTypes", "BinaryObjectString",
        "BinaryArray", "MemberPrimitiveTyped", "MemberReference", "ObjectNull", "MessageEnd",
        "BinaryLibrary", "ObjectNullMultiple256", "ObjectNullMultiple", "ArraySinglePrimitive",
        "ArraySingleObject", "ArraySingleString",
    };
    if (code >= std::size(names))
        return "unknown";
    return names[code];
}

}
