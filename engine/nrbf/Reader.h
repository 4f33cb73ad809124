#pragma once

#include "engine/core/Result.h"
#include "engine/nrbf/Document.h"
#include "engine/nrbf/Input.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Nrbf {

// Reads one MS-NRBF stream into an Document. It takes what other writers of the format
// produce for plain objects: any library names and ids, object ids in any order and of any sign,
// class records with or without member types, ClassWithId reusing earlier metadata, string objects
// shared through MemberReference, ObjectNull and its multiple forms, boxed primitives. Arrays,
// a truncated or damaged stream, or bytes after MessageEnd give an error; the reader never reads
// past the input and bounds everything it allocates by the size of the input.
class Reader {
public:
    // Objects nested deeper than this inside member values are refused.
    static constexpr int MAX_DEPTH = 32;

    static Engine::Result<Document> Read(std::span<const std::uint8_t> bytes);

private:
    // A value that stands as a record of its own. A null record may cover several members.
    struct RecordValue {
        Value value;
        std::size_t nullCount = 0;
    };

    explicit Reader(std::span<const std::uint8_t> bytes);

    Engine::Result<Document> ReadStream();
    Engine::Result<void> ReadHeader();
    Engine::Result<void> ReadLibrary();
    Engine::Result<void> ClaimId(std::int32_t id, std::size_t offset);
    Engine::Result<std::string> ReadStringObject();
    Engine::Result<std::shared_ptr<const Object>> ReadClass(RecordType type, int depth);
    Engine::Result<std::shared_ptr<const ClassInfo>> ReadClassInfo(RecordType type, std::int32_t objectId);
    Engine::Result<std::vector<MemberType>> ReadMemberTypes(std::size_t count);
    Engine::Result<std::shared_ptr<const Object>> ReadMembers(std::shared_ptr<const ClassInfo> info,
        std::int32_t objectId, int depth);
    Engine::Result<RecordValue> ReadValueRecord(int depth);
    Engine::Result<Value> ReadPrimitive(PrimitiveType type);
    Engine::Result<void> CheckReferences() const;

    Input input;
    Document document;
    std::unordered_map<std::int32_t, std::string> libraries;
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassInfo>> classes;
    std::unordered_set<std::int32_t> ids;
    // Each reference with the offset of its record, checked once the whole stream is read.
    std::vector<std::pair<std::int32_t, std::size_t>> references;
    // Member values still allowed. Null runs and ClassWithId make member values cost almost no
    // bytes, so this is what keeps memory proportional to the input.
    std::size_t valueBudget = 0;
};

}
