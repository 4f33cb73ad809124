/*
 * Checks raw primitive codes before they become enumerators, and gives primitive and record types
 * their names for messages. Record names are looked up from the raw byte, so a code that matches
 * no record type can still be reported.
 */
#include "engine/nrbf/Types.h"

namespace Nrbf {

std::optional<PrimitiveType> PrimitiveTypeFromCode(std::uint8_t code)
{
    // 4 is a gap inside the range 1 to 18, so the range test alone would let it through to the
    // cast.
    if (code < 1 || code > 18 || code == 4)
        return std::nullopt;
    return static_cast<PrimitiveType>(code);
}

std::string_view PrimitiveTypeName(PrimitiveType type)
{
    switch (type) {
    case PrimitiveType::Boolean: return "Boolean";
    case PrimitiveType::Byte: return "Byte";
    case PrimitiveType::Char: return "Char";
    case PrimitiveType::Decimal: return "Decimal";
    case PrimitiveType::Double: return "Double";
    case PrimitiveType::Int16: return "Int16";
    case PrimitiveType::Int32: return "Int32";
    case PrimitiveType::Int64: return "Int64";
    case PrimitiveType::SByte: return "SByte";
    case PrimitiveType::Single: return "Single";
    case PrimitiveType::TimeSpan: return "TimeSpan";
    case PrimitiveType::DateTime: return "DateTime";
    case PrimitiveType::UInt16: return "UInt16";
    case PrimitiveType::UInt32: return "UInt32";
    case PrimitiveType::UInt64: return "UInt64";
    case PrimitiveType::Null: return "Null";
    case PrimitiveType::String: return "String";
    }
    // Reached only by a number cast to the enum without a matching enumerator.
    return "unknown";
}

std::string_view RecordTypeName(std::uint8_t code)
{
    // Indexed by record code, so the order has to follow RecordType: names[9] is
    // "MemberReference".
    static constexpr std::string_view names[] = {
        "SerializationHeaderRecord",
        "ClassWithId",
        "SystemClassWithMembers",
        "ClassWithMembers",
        "SystemClassWithMembersAndTypes",
        "ClassWithMembersAndTypes",
        "BinaryObjectString",
        "BinaryArray",
        "MemberPrimitiveTyped",
        "MemberReference",
        "ObjectNull",
        "MessageEnd",
        "BinaryLibrary",
        "ObjectNullMultiple256",
        "ObjectNullMultiple",
        "ArraySinglePrimitive",
        "ArraySingleObject",
        "ArraySingleString",
    };
    if (code >= std::size(names))
        return "unknown";
    return names[code];
}

}
