#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Nrbf {

// The first byte of every record of an MS-NRBF stream.
enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
};

// How a class record declares the type of one member.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The primitive types of the format. 4 is unused by the format itself.
enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// The primitive type with code `code`, or none for a code the format does not define.
std::optional<PrimitiveType> PrimitiveTypeFromCode(std::uint8_t code);
// The format's name of a primitive type ("Int32"), for messages.
std::string_view PrimitiveTypeName(PrimitiveType type);
// The format's name of a record type ("ClassWithId"), or "unknown" for codes outside the format.
std::string_view RecordTypeName(std::uint8_t code);

}
