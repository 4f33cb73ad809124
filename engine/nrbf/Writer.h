#pragma once

#include "engine/core/Result.h"
#include "engine/nrbf/Object.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Nrbf {

// Writes one object tree as a whole MS-NRBF stream: the serialization header (root id 1, header
// id -1, version 1.0), a BinaryLibrary before the first class of each library, one
// ClassWithMembersAndTypes (SystemClassWithMembersAndTypes for a class without library) per
// object with its primitives inline, a BinaryObjectString per string, ObjectNull for an absent
// string or object, and MessageEnd. Object ids count up from 1 in the order the records are
// written; libraries take their ids from the same count.
class Writer {
public:
    // Fails when a value does not fit its member's declared type, when an object's values do not
    // match its class, when a string is not UTF-8, or for members the writer does not support
    // (arrays, references).
    static Engine::Result<std::vector<std::uint8_t>> Write(const Object& root);

private:
    Writer() = default;

    Engine::Result<void> WriteObject(const Object& object, std::int32_t objectId, int depth);
    Engine::Result<void> WriteValue(const ClassInfo& owner, std::size_t member, const Value& value, int depth);
    Engine::Result<void> WritePrimitive(const Value& value);
    Engine::Result<void> WriteStringObject(const std::string& text);
    Engine::Result<std::int32_t> LibraryId(const std::string& name);
    Engine::Result<void> WriteString(std::string_view text);
    void WriteByte(std::uint8_t value) { out.push_back(value); }
    void WriteRecordType(RecordType type) { WriteByte(static_cast<std::uint8_t>(type)); }
    void WriteBits(std::uint64_t bits, std::size_t size);
    void WriteInt32(std::int32_t value) { WriteBits(static_cast<std::uint32_t>(value), 4); }

    std::vector<std::uint8_t> out;
    std::int32_t nextId = 1;
    std::map<std::string, std::int32_t, std::less<>> libraries;
};

}
