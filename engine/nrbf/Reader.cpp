/*
 * Parses a whole record stream into a Document in one forward pass. ReadStream takes the header,
 * then top-level records until MessageEnd, and checks references and the root last. Class records
 * recurse: ReadClass finds the metadata, ReadMembers fills the values, and ReadValueRecord may
 * call ReadClass again for a nested object. Libraries, class metadata and claimed ids gather in
 * the Reader as the pass goes, so a record can use only the libraries and metadata declared before
 * it, while object references may point forward. The first error ends the parse and is passed up
 * unchanged.
 */
#include "engine/nrbf/Reader.h"

namespace Nrbf {

namespace {

bool IsClassRecord(std::uint8_t code)
{
    using R = RecordType;
    switch (static_cast<R>(code)) {
    case R::ClassWithId:
    case R::SystemClassWithMembers:
    case R::ClassWithMembers:
    case R::SystemClassWithMembersAndTypes:
    case R::ClassWithMembersAndTypes:
        return true;
    default:
        return false;
    }
}

// Kept apart from the class records so that ReadValueRecord can say plainly that arrays are
// unsupported; at the top level they fall under the general error.
bool IsArrayRecord(std::uint8_t code)
{
    using R = RecordType;
    auto type = static_cast<R>(code);
    return type == R::BinaryArray || type == R::ArraySinglePrimitive || type == R::ArraySingleObject
        || type == R::ArraySingleString;
}

std::string Quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

}

// The budget ties the total number of member values to the stream's size. It is needed because
// ClassWithId and null runs make objects cheap: with metadata already known, 14 bytes can describe
// an object of 1000 null members. A stream of 10,000 bytes has a budget of 10,256, so the eleventh
// such object is refused.
Reader::Reader(std::span<const std::uint8_t> bytes)
    : input(bytes)
    , valueBudget(bytes.size() + 256)
{
}

// Each call works on a new Reader, so ids, libraries and metadata of one stream cannot mix with
// those of another.
Engine::Result<Document> Reader::Read(std::span<const std::uint8_t> bytes)
{
    return Reader(bytes).ReadStream();
}

Engine::Result<Document> Reader::ReadStream()
{
    if (input.AtEnd())
        return Engine::MakeError("bad record stream: the stream is empty");
    KELVARA_TRY_VOID(ReadHeader());
    for (;;) {
        std::size_t start = input.Offset();
        if (input.AtEnd())
            return input.Fail("the stream ends without a MessageEnd record");
        std::uint8_t code = KELVARA_TRY(input.ReadByte());
        auto type = static_cast<RecordType>(code);
        if (type == RecordType::MessageEnd)
            break;
        // The results of ReadStringObject and ReadClass are dropped here because both have already
        // entered their object in the document's table, where the root id and references look it
        // up.
        if (type == RecordType::BinaryLibrary) {
            KELVARA_TRY_VOID(ReadLibrary());
        } else if (type == RecordType::BinaryObjectString) {
            (void)KELVARA_TRY(ReadStringObject());
        } else if (IsClassRecord(code)) {
            (void)KELVARA_TRY(ReadClass(type, 0));
        } else {
            return Input::FailAt(start, "a record of type " + std::string(RecordTypeName(code)) + " (" + std::to_string(code) + ") cannot stand at the top level of a record file");
        }
    }
    // MessageEnd must be the very last byte; anything after it fails the whole read.
    if (!input.AtEnd())
        return input.Fail(std::to_string(input.Remaining()) + " bytes follow the MessageEnd record");
    // This has to wait until every record is read, since a reference may name an object that comes
    // later in the stream.
    KELVARA_TRY_VOID(CheckReferences());
    if (!document.Root())
        return Engine::MakeError("bad record stream: the root id " + std::to_string(document.rootId)
            + " names no class object");
    // The document is a member, so returning it without the move would copy the whole table.
    return std::move(document);
}

Engine::Result<void> Reader::ReadHeader()
{
    std::uint8_t code = KELVARA_TRY(input.ReadByte());
    if (code != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
        return Input::FailAt(0, "the stream does not start with a serialization header");
    document.rootId = KELVARA_TRY(input.Read<std::int32_t>());
    (void)KELVARA_TRY(input.Read<std::int32_t>()); // The header id only matters to remoting.
    // Both version numbers are read before either is judged, and the error points at the first of
    // them, byte 9: one code byte and two Int32 values come before it.
    std::size_t versionOffset = input.Offset();
    auto major = KELVARA_TRY(input.Read<std::int32_t>());
    auto minor = KELVARA_TRY(input.Read<std::int32_t>());
    if (major != 1 || minor != 0) {
        return Input::FailAt(versionOffset, "the stream has format version " + std::to_string(major) + "." + std::to_string(minor) + ", not 1.0");
    }
    return {};
}

// Library ids are kept apart from object ids, so a library and an object may share a number. The
// record's code byte is already consumed, and the error offset is that of the id.
Engine::Result<void> Reader::ReadLibrary()
{
    std::size_t start = input.Offset();
    auto id = KELVARA_TRY(input.Read<std::int32_t>());
    auto name = KELVARA_TRY(input.ReadString());
    if (!libraries.emplace(id, std::move(name)).second)
        return Input::FailAt(start, "library id " + std::to_string(id) + " is declared twice");
    return {};
}

// Strings and class objects draw on one set of ids. An object claims its id before its contents
// are read, so an object nested inside it cannot take the same one; this also means that the later
// emplace into the document's table always finds the id free.
Engine::Result<void> Reader::ClaimId(std::int32_t id, std::size_t offset)
{
    if (!ids.insert(id).second)
        return Input::FailAt(offset, "object id " + std::to_string(id) + " is used twice");
    return {};
}

Engine::Result<std::string> Reader::ReadStringObject()
{
    std::size_t start = input.Offset();
    auto id = KELVARA_TRY(input.Read<std::int32_t>());
    KELVARA_TRY_VOID(ClaimId(id, start));
    auto text = KELVARA_TRY(input.ReadString());
    // The text goes both into the table, for later references, and back to the caller, so the
    // member that holds the record gets the string itself and not a Reference.
    document.objects.emplace(id, text);
    return text;
}

Engine::Result<std::shared_ptr<const Object>> Reader::ReadClass(RecordType type, int depth)
{
    // Tested on entry, because each nested object adds a round of ReadClass, ReadMembers and
    // ReadValueRecord to the call stack. Top-level objects have depth 0, and without the limit a
    // deeply nested stream could exhaust the stack.
    if (depth > MAX_DEPTH)
        return input.Fail("objects nest deeper than " + std::to_string(MAX_DEPTH) + " levels");
    std::size_t start = input.Offset();
    auto objectId = KELVARA_TRY(input.Read<std::int32_t>());
    KELVARA_TRY_VOID(ClaimId(objectId, start));
    std::shared_ptr<const ClassInfo> info;
    // A ClassWithId record carries no names or types of its own, only the id of an earlier object
    // whose class it shares. The same ClassInfo is then used by both objects.
    if (type == RecordType::ClassWithId) {
        std::size_t metadataOffset = input.Offset();
        auto metadataId = KELVARA_TRY(input.Read<std::int32_t>());
        auto found = classes.find(metadataId);
        if (found == classes.end()) {
            return Input::FailAt(metadataOffset, "a ClassWithId record refers to metadata of object " + std::to_string(metadataId) + ", which no earlier class record describes");
        }
        info = found->second;
    } else {
        info = KELVARA_TRY(ReadClassInfo(type, objectId));
    }
    // Registered before the members are read, so that a nested object can already reuse its
    // parent's metadata: object 1 may hold object 2 as a ClassWithId record naming object 1.
    // Objects read from ClassWithId are entered too, and later records may name them as well.
    classes.emplace(objectId, info);
    return ReadMembers(std::move(info), objectId, depth);
}

// The order of reads follows the record: class name, member count, all member names, then the
// types and the library id if this record type has them. The two vectors end up equally long,
// which ReadMembers relies on when it indexes them together.
Engine::Result<std::shared_ptr<const ClassInfo>> Reader::ReadClassInfo(RecordType type,
    std::int32_t objectId)
{
    auto info = std::make_shared<ClassInfo>();
    info->name = KELVARA_TRY(input.ReadString());
    std::size_t countOffset = input.Offset();
    auto count = KELVARA_TRY(input.Read<std::int32_t>());
    // Every member name takes at least one byte, so a count beyond the rest of the input is damage.
    if (count < 0 || std::size_t(count) > input.Remaining()) {
        return Input::FailAt(countOffset, "class " + Quoted(info->name) + " declares " + std::to_string(count) + " members, more than the stream can hold");
    }
    info->memberNames.reserve(std::size_t(count));
    for (std::int32_t i = 0; i < count; ++i)
        info->memberNames.push_back(KELVARA_TRY(input.ReadString()));

    bool withTypes = type == RecordType::ClassWithMembersAndTypes
        || type == RecordType::SystemClassWithMembersAndTypes;
    // Without declared types, members count as Object, so ReadMembers reads each one as a full
    // record; a primitive then has to come as MemberPrimitiveTyped, which names its own type.
    if (withTypes)
        info->memberTypes = KELVARA_TRY(ReadMemberTypes(std::size_t(count)));
    else
        info->memberTypes.assign(std::size_t(count), MemberType::Object());

    bool inLibrary = type == RecordType::ClassWithMembersAndTypes || type == RecordType::ClassWithMembers;
    // Unlike the library of a member's type, the class's own library must already be declared. For
    // system classes the library name stays empty.
    if (inLibrary) {
        std::size_t libraryOffset = input.Offset();
        auto libraryId = KELVARA_TRY(input.Read<std::int32_t>());
        auto library = libraries.find(libraryId);
        if (library == libraries.end()) {
            return Input::FailAt(libraryOffset, "class " + Quoted(info->name) + " (object " + std::to_string(objectId) + ") names library " + std::to_string(libraryId) + ", which no BinaryLibrary record declares");
        }
        info->libraryName = library->second;
    }
    return std::shared_ptr<const ClassInfo>(std::move(info));
}

// Takes two passes, because the stream lists the type codes of all members first and their
// additional information afterwards. For members Int32, String and Class there are three type
// codes, then the primitive code, then the class name and library id; the String adds nothing.
Engine::Result<std::vector<MemberType>> Reader::ReadMemberTypes(std::size_t count)
{
    // The names have used up input since the caller checked the count, and every type needs at
    // least a byte, so this is tested again before the vector is allocated.
    if (count > input.Remaining())
        return input.Fail("the stream ends inside the member types");
    std::vector<MemberType> types(count);
    for (auto& memberType : types) {
        std::size_t offset = input.Offset();
        std::uint8_t code = KELVARA_TRY(input.ReadByte());
        // PrimitiveArray is taken as the highest BinaryType code, which keeps the cast below
        // within the known values.
        if (code > static_cast<std::uint8_t>(BinaryType::PrimitiveArray))
            return Input::FailAt(offset, "unknown member type " + std::to_string(code));
        memberType.binaryType = static_cast<BinaryType>(code);
    }
    for (auto& memberType : types) {
        std::size_t offset = input.Offset();
        switch (memberType.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray: {
            std::uint8_t code = KELVARA_TRY(input.ReadByte());
            auto primitive = PrimitiveTypeFromCode(code);
            // Null and String have codes in the enumeration, but ReadPrimitive has no bare form
            // for them. Refusing them here puts the error at the declaration instead of at the
            // first value.
            bool plainPrimitive = primitive && *primitive != PrimitiveType::Null
                && *primitive != PrimitiveType::String;
            if (!plainPrimitive)
                return Input::FailAt(offset, "unknown primitive type " + std::to_string(code));
            memberType.primitiveType = *primitive;
            break;
        }
        case BinaryType::SystemClass:
            memberType.className = KELVARA_TRY(input.ReadString());
            break;
        case BinaryType::Class: {
            memberType.className = KELVARA_TRY(input.ReadString());
            auto libraryId = KELVARA_TRY(input.Read<std::int32_t>());
            // The library of a member's class may be declared later, just before that class's record.
            if (auto library = libraries.find(libraryId); library != libraries.end())
                memberType.libraryName = library->second;
            break;
        }
        default:
            break;
        }
    }
    return types;
}

Engine::Result<std::shared_ptr<const Object>> Reader::ReadMembers(std::shared_ptr<const ClassInfo> info,
    std::int32_t objectId, int depth)
{
    std::size_t count = info->memberNames.size();
    // Charged before the values are reserved, and by the class's full member count, so members
    // covered by a null run cost as much as others.
    if (count > valueBudget)
        return input.Fail("the stream holds more member values than its size allows");
    valueBudget -= count;

    auto object = std::make_shared<Object>();
    object->values.reserve(count);
    // Members still to be filled from a null run already read. With five members and a run of 3 at
    // index 1, the current slot takes one null and 2 stay pending for indexes 2 and 3; index 4
    // reads the next record.
    std::size_t pendingNulls = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (pendingNulls > 0) {
            object->values.emplace_back(Null {});
            --pendingNulls;
            continue;
        }
        const MemberType& type = info->memberTypes[i];
        // A member declared primitive stands in the stream as its bare value, with no record code
        // before it, so it must not go through ReadValueRecord.
        if (type.binaryType == BinaryType::Primitive) {
            object->values.push_back(KELVARA_TRY(ReadPrimitive(type.primitiveType)));
            continue;
        }
        std::size_t offset = input.Offset();
        auto record = KELVARA_TRY(ReadValueRecord(depth + 1));
        // The run includes the current member, hence the comparison with count - i. A run may not
        // reach past the end of its object into the next one.
        if (record.nullCount > count - i) {
            return Input::FailAt(offset, "a null run of " + std::to_string(record.nullCount) + " covers more than the " + std::to_string(count - i) + " members left in " + Quoted(info->name));
        }
        if (record.nullCount > 0)
            pendingNulls = record.nullCount - 1;
        object->values.push_back(std::move(record.value));
    }
    // The loop reads member types through this pointer, so it can be given away only now.
    object->classInfo = std::move(info);
    std::shared_ptr<const Object> result = std::move(object);
    // Objects enter the table once complete, nested ones before their parent. A member that refers
    // back to its parent is no problem, since a Reference holds just the id.
    document.objects.emplace(objectId, result);
    return result;
}

// Returns one value, or one null together with the number of members it covers; ReadMembers
// spreads the run. It loops because a library record yields no value and the member's own record
// still has to follow.
Engine::Result<Reader::RecordValue> Reader::ReadValueRecord(int depth)
{
    for (;;) {
        std::size_t start = input.Offset();
        std::uint8_t code = KELVARA_TRY(input.ReadByte());
        auto type = static_cast<RecordType>(code);
        if (IsClassRecord(code))
            return RecordValue { KELVARA_TRY(ReadClass(type, depth)) };
        if (IsArrayRecord(code))
            return Input::FailAt(start, "arrays are not supported in record files");
        switch (type) {
        case RecordType::BinaryLibrary:
            // A library may stand right before the record that first uses it.
            KELVARA_TRY_VOID(ReadLibrary());
            continue;
        case RecordType::BinaryObjectString:
            return RecordValue { KELVARA_TRY(ReadStringObject()) };
        case RecordType::MemberReference: {
            auto idRef = KELVARA_TRY(input.Read<std::int32_t>());
            // Stored with the offset of the reference record, so that CheckReferences can still
            // point at the right byte after the pass.
            references.emplace_back(idRef, start);
            return RecordValue { Reference { idRef } };
        }
        case RecordType::ObjectNull:
            return RecordValue { Null {}, 1 };
        case RecordType::ObjectNullMultiple256: {
            std::uint8_t count = KELVARA_TRY(input.ReadByte());
            if (count == 0)
                return Input::FailAt(start, "a null run of 0 members");
            return RecordValue { Null {}, count };
        }
        case RecordType::ObjectNullMultiple: {
            auto count = KELVARA_TRY(input.Read<std::int32_t>());
            // The count is signed in the stream. A negative one must be stopped before the
            // conversion to size_t, which would turn -1 into the largest possible run.
            if (count <= 0)
                return Input::FailAt(start, "a null run of " + std::to_string(count) + " members");
            return RecordValue { Null {}, std::size_t(count) };
        }
        case RecordType::MemberPrimitiveTyped: {
            std::uint8_t primitiveCode = KELVARA_TRY(input.ReadByte());
            auto primitive = PrimitiveTypeFromCode(primitiveCode);
            // The type code follows the record code directly, so its position is start + 1.
            if (!primitive || *primitive == PrimitiveType::Null || *primitive == PrimitiveType::String)
                return Input::FailAt(start + 1, "unknown primitive type " + std::to_string(primitiveCode));
            return RecordValue { KELVARA_TRY(ReadPrimitive(*primitive)) };
        }
        default:
            return Input::FailAt(start, "a record of type " + std::string(RecordTypeName(code)) + " (" + std::to_string(code) + ") cannot stand as a member value");
        }
    }
}

// Serves both members declared primitive and MemberPrimitiveTyped records, so both read a type in
// the same way. Boolean goes through ReadByte, as Input::Read does not accept bool, and any
// nonzero byte is true. Decimal stays as text, and TimeSpan and DateTime keep their raw 64 bits.
Engine::Result<Value> Reader::ReadPrimitive(PrimitiveType type)
{
    using P = PrimitiveType;
    switch (type) {
    case P::Boolean: return Value(KELVARA_TRY(input.ReadByte()) != 0);
    case P::Byte: return Value(KELVARA_TRY(input.Read<std::uint8_t>()));
    case P::SByte: return Value(KELVARA_TRY(input.Read<std::int8_t>()));
    case P::Int16: return Value(KELVARA_TRY(input.Read<std::int16_t>()));
    case P::UInt16: return Value(KELVARA_TRY(input.Read<std::uint16_t>()));
    case P::Int32: return Value(KELVARA_TRY(input.Read<std::int32_t>()));
    case P::UInt32: return Value(KELVARA_TRY(input.Read<std::uint32_t>()));
    case P::Int64: return Value(KELVARA_TRY(input.Read<std::int64_t>()));
    case P::UInt64: return Value(KELVARA_TRY(input.Read<std::uint64_t>()));
    case P::Single: return Value(KELVARA_TRY(input.Read<float>()));
    case P::Double: return Value(KELVARA_TRY(input.Read<double>()));
    case P::Char: return Value(Char { KELVARA_TRY(input.ReadChar()) });
    case P::Decimal: return Value(Decimal { KELVARA_TRY(input.ReadString()) });
    case P::TimeSpan: return Value(TimeSpan { KELVARA_TRY(input.Read<std::int64_t>()) });
    case P::DateTime: return Value(DateTime { KELVARA_TRY(input.Read<std::uint64_t>()) });
    case P::Null:
    case P::String:
        break;
    }
    return input.Fail("unknown primitive type " + std::to_string(static_cast<int>(type)));
}

// Goes through the references in the order they were read, so the error names the earliest one
// without a target.
Engine::Result<void> Reader::CheckReferences() const
{
    for (auto [idRef, offset] : references) {
        if (!document.objects.contains(idRef)) {
            return Input::FailAt(offset, "a MemberReference points at object " + std::to_string(idRef) + ", which the stream does not hold");
        }
    }
    return {};
}

}
