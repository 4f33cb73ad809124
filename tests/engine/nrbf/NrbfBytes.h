#pragma once

// Builds MS-NRBF byte streams by hand, field by field, for tests that must not trust the writer
// under test. Every helper appends exactly the bytes the published format gives for its record.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace NrbfTest {

class NrbfBytes {
public:
    std::vector<std::uint8_t> data;

    NrbfBytes& Raw(std::initializer_list<std::uint8_t> bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // The characters of `text` without a length prefix.
    NrbfBytes& Text(std::string_view text)
    {
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    NrbfBytes& U8(std::uint8_t value) { return Raw({ value }); }
    NrbfBytes& I32(std::int32_t value) { return Bits(static_cast<std::uint32_t>(value), 4); }
    NrbfBytes& I64(std::int64_t value) { return Bits(static_cast<std::uint64_t>(value), 8); }
    NrbfBytes& F32(float value) { return Bits(std::bit_cast<std::uint32_t>(value), 4); }
    NrbfBytes& F64(double value) { return Bits(std::bit_cast<std::uint64_t>(value), 8); }
    // A LengthPrefixedString: 7-bit groups of the byte count, low group first, then the text.
    NrbfBytes& Str(std::string_view text)
    {
        auto length = static_cast<std::uint32_t>(text.size());
        do {
            std::uint8_t group = length & 0x7F;
            length >>= 7;
            U8(length ? (group | 0x80) : group);
        } while (length);
        return Text(text);
    }

    // Records.
    NrbfBytes& Header(std::int32_t rootId = 1) { return U8(0).I32(rootId).I32(-1).I32(1).I32(0); }
    NrbfBytes& Library(std::int32_t id, std::string_view name) { return U8(12).I32(id).Str(name); }
    NrbfBytes& ObjectString(std::int32_t id, std::string_view text) { return U8(6).I32(id).Str(text); }
    NrbfBytes& Reference(std::int32_t id) { return U8(9).I32(id); }
    NrbfBytes& Null() { return U8(10); }
    NrbfBytes& End() { return U8(11); }
    // The start of a class record: record type, object id, class name, member count and names.
    NrbfBytes& ClassInfo(std::uint8_t recordType, std::int32_t objectId, std::string_view name,
        std::initializer_list<std::string_view> members)
    {
        U8(recordType).I32(objectId).Str(name).I32(static_cast<std::int32_t>(members.size()));
        for (auto member : members)
            Str(member);
        return *this;
    }
    // An enumeration value written as ClassWithMembersAndTypes: one Int32 member "value__".
    NrbfBytes& Enumeration(std::int32_t objectId, std::string_view className, std::int32_t libraryId, std::int32_t value)
    {
        return ClassInfo(5, objectId, className, { "value__" }).Raw({ 0x00, 0x08 }).I32(libraryId).I32(value);
    }

private:
    NrbfBytes& Bits(std::uint64_t bits, int size)
    {
        for (int i = 0; i < size; ++i)
            data.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
};

}
