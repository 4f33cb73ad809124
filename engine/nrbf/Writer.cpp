/*
 * Turns an object tree into a record stream, depth first, appending to one byte buffer.
 * WriteObject declares the libraries it needs, writes the class record and hands each value to
 * WriteValue, which checks it against the member's declared type and recurses for nested objects.
 * Libraries, objects and string objects draw their ids from the same counter. The first error ends
 * the whole write, so a partly written buffer never reaches the caller.
 */
#include "engine/nrbf/Writer.h"

#include "engine/core/Overloaded.h"
#include "engine/core/Utf8Sequence.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Text.h"

#include <bit>
#include <limits>

namespace Nrbf {

namespace {

using Engine::Overloaded;

Engine::Error WriteError(std::string_view what)
{
    return Engine::MakeError("cannot write record stream: " + std::string(what));
}

std::string MemberLabel(const ClassInfo& owner, std::size_t member)
{
    return "member \"" + owner.memberNames[member] + "\" of \"" + owner.name + "\"";
}

// The library a Class member's record names: its own, or the holder's when it leaves it open.
const std::string& MemberLibrary(const ClassInfo& owner, const MemberType& type)
{
    return type.libraryName.empty() ? owner.libraryName : type.libraryName;
}

}

Engine::Result<std::vector<std::uint8_t>> Writer::Write(const Object& root)
{
    Writer writer;
    // The header holds the root id, the header id and the major and minor version. The root id is
    // the fixed 1, so nextId has to start at 1 and nothing may draw an id before the root does.
    writer.WriteRecordType(RecordType::SerializedStreamHeader);
    writer.WriteInt32(1);
    writer.WriteInt32(-1);
    writer.WriteInt32(1);
    writer.WriteInt32(0);
    // The argument is evaluated before the call, so the root takes its id ahead of the libraries
    // that WriteObject declares.
    KELVARA_TRY_VOID(writer.WriteObject(root, writer.nextId++, 0));
    writer.WriteRecordType(RecordType::MessageEnd);
    // A member of a local is not moved implicitly, so without the move the whole buffer would be
    // copied.
    return std::move(writer.out);
}

// Returns the id of a library and, on first use of the name, appends its BinaryLibrary record.
// Because it may write, it must not be called while another record is half written.
Engine::Result<std::int32_t> Writer::LibraryId(const std::string& name)
{
    if (auto found = libraries.find(name); found != libraries.end())
        return found->second;
    std::int32_t id = nextId++;
    WriteRecordType(RecordType::BinaryLibrary);
    WriteInt32(id);
    KELVARA_TRY_VOID(WriteString(name));
    libraries.emplace(name, id);
    return id;
}

Engine::Result<void> Writer::WriteObject(const Object& object, std::int32_t objectId, int depth)
{
    if (!object.classInfo)
        return WriteError("an object has no class");
    const ClassInfo& info = *object.classInfo;
    // The limit is the reader's own constant, with the root at depth 0; it also bounds the
    // recursion through WriteValue.
    if (depth > Reader::MAX_DEPTH)
        return WriteError("objects nest deeper than " + std::to_string(Reader::MAX_DEPTH) + " levels");
    // Names, types and values are matched by index from here on, and the stream stores no separate
    // count of values, so unequal sizes would put everything after them out of step.
    if (info.memberTypes.size() != info.memberNames.size() || object.values.size() != info.memberNames.size())
        return WriteError("an object of \"" + info.name + "\" does not hold one value per member");

    // Every library the record names must be declared before it.
    std::int32_t libraryId = 0;
    if (!info.libraryName.empty())
        libraryId = KELVARA_TRY(LibraryId(info.libraryName));
    // Collected before the class record starts, since LibraryId can append a record of its own.
    // Entries of members that are not of type Class stay 0 and are not written.
    std::vector<std::int32_t> memberLibraryIds(info.memberTypes.size(), 0);
    for (std::size_t i = 0; i < info.memberTypes.size(); ++i) {
        const MemberType& type = info.memberTypes[i];
        if (type.binaryType != BinaryType::Class)
            continue;
        const std::string& library = MemberLibrary(info, type);
        if (library.empty())
            return WriteError(MemberLabel(info, i) + " names a class without a library");
        memberLibraryIds[i] = KELVARA_TRY(LibraryId(library));
    }

    // A class without a library uses the system form of the record, which has no library id; the
    // condition must match the one that writes libraryId below.
    WriteRecordType(info.libraryName.empty() ? RecordType::SystemClassWithMembersAndTypes
                                             : RecordType::ClassWithMembersAndTypes);
    WriteInt32(objectId);
    KELVARA_TRY_VOID(WriteString(info.name));
    if (info.memberNames.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return WriteError("\"" + info.name + "\" has too many members");
    WriteInt32(static_cast<std::int32_t>(info.memberNames.size()));
    for (const auto& name : info.memberNames)
        KELVARA_TRY_VOID(WriteString(name));
    // The format wants all type bytes together first and the extra details of the types in a
    // second pass, not interleaved.
    for (const auto& type : info.memberTypes)
        WriteByte(static_cast<std::uint8_t>(type.binaryType));
    for (std::size_t i = 0; i < info.memberTypes.size(); ++i) {
        const MemberType& type = info.memberTypes[i];
        switch (type.binaryType) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            WriteByte(static_cast<std::uint8_t>(type.primitiveType));
            break;
        case BinaryType::SystemClass:
            KELVARA_TRY_VOID(WriteString(type.className));
            break;
        case BinaryType::Class:
            KELVARA_TRY_VOID(WriteString(type.className));
            WriteInt32(memberLibraryIds[i]);
            break;
        // Strings, plain objects and arrays of these carry no further type details.
        default:
            break;
        }
    }
    if (!info.libraryName.empty())
        WriteInt32(libraryId);

    // Values follow in member order without names, so a reader relies on the declarations above to
    // tell them apart.
    for (std::size_t i = 0; i < object.values.size(); ++i)
        KELVARA_TRY_VOID(WriteValue(info, i, object.values[i], depth));
    return {};
}

// Writes one member value in the form its declared type calls for. Null leaves the switch by break
// and becomes one ObjectNull record. References match no case and are refused: nested objects are
// always written in place.
Engine::Result<void> Writer::WriteValue(const ClassInfo& owner, std::size_t member, const Value& value,
    int depth)
{
    const MemberType& type = owner.memberTypes[member];
    auto mismatch = [&] {
        return WriteError(MemberLabel(owner, member) + " holds " + DescribeValue(value) + ", which its type does not allow");
    };
    auto* object = std::get_if<std::shared_ptr<const Object>>(&value);
    // Null comes in two forms, the Null alternative and an empty object pointer. Testing both here
    // makes it safe to dereference the pointer in the cases below.
    bool isNull = std::holds_alternative<Null>(value) || (object && !*object);

    switch (type.binaryType) {
    case BinaryType::Primitive:
        // No conversion takes place: an Int64 value in an Int32 member is refused even if it would
        // fit. Null, strings and objects have no primitive type and so never compare equal.
        if (PrimitiveTypeOf(value) != type.primitiveType)
            return mismatch();
        return WritePrimitive(value);
    case BinaryType::String:
        if (isNull)
            break;
        if (auto* text = std::get_if<std::string>(&value))
            return WriteStringObject(*text);
        return mismatch();
    case BinaryType::SystemClass:
    case BinaryType::Class:
        if (isNull)
            break;
        if (!object)
            return mismatch();
        // An object without class info passes this test and is refused by WriteObject.
        if ((*object)->classInfo && (*object)->ClassName() != type.className)
            return mismatch();
        return WriteObject(**object, nextId++, depth + 1);
    case BinaryType::Object:
        if (isNull)
            break;
        if (auto* text = std::get_if<std::string>(&value))
            return WriteStringObject(*text);
        if (object)
            return WriteObject(**object, nextId++, depth + 1);
        // The member is declared only as Object, so the primitive type has to travel with the
        // value, ahead of its bytes.
        if (auto primitive = PrimitiveTypeOf(value)) {
            WriteRecordType(RecordType::MemberPrimitiveTyped);
            WriteByte(static_cast<std::uint8_t>(*primitive));
            return WritePrimitive(value);
        }
        return mismatch();
    default:
        return WriteError(MemberLabel(owner, member) + " is an array, which record files do not hold");
    }
    WriteRecordType(RecordType::ObjectNull);
    return {};
}

Engine::Result<void> Writer::WritePrimitive(const Value& value)
{
    // Signed numbers go through the unsigned type of their own width and floating-point ones
    // through bit_cast, so the bit pattern is kept: an Int16 of -2 is written as 0xFE 0xFF.
    return std::visit(Overloaded {
                          [&](bool v) -> Engine::Result<void> { WriteByte(v ? 1 : 0); return {}; },
                          [&](std::uint8_t v) -> Engine::Result<void> { WriteBits(v, 1); return {}; },
                          [&](std::int8_t v) -> Engine::Result<void> { WriteBits(static_cast<std::uint8_t>(v), 1); return {}; },
                          [&](std::int16_t v) -> Engine::Result<void> { WriteBits(static_cast<std::uint16_t>(v), 2); return {}; },
                          [&](std::uint16_t v) -> Engine::Result<void> { WriteBits(v, 2); return {}; },
                          [&](std::int32_t v) -> Engine::Result<void> { WriteBits(static_cast<std::uint32_t>(v), 4); return {}; },
                          [&](std::uint32_t v) -> Engine::Result<void> { WriteBits(v, 4); return {}; },
                          [&](std::int64_t v) -> Engine::Result<void> { WriteBits(static_cast<std::uint64_t>(v), 8); return {}; },
                          [&](std::uint64_t v) -> Engine::Result<void> { WriteBits(v, 8); return {}; },
                          [&](float v) -> Engine::Result<void> { WriteBits(std::bit_cast<std::uint32_t>(v), 4); return {}; },
                          [&](double v) -> Engine::Result<void> { WriteBits(std::bit_cast<std::uint64_t>(v), 8); return {}; },
                          [&](const Char& v) -> Engine::Result<void> {
                              // A Char has no length prefix; its first UTF-8 byte tells how many
                              // follow.
                              std::string sequence;
                              if (!Text::Append(sequence, v.value))
                                  return WriteError("a character is not a Unicode scalar value");
                              out.insert(out.end(), sequence.begin(), sequence.end());
                              return {};
                          },
                          [&](const Decimal& v) -> Engine::Result<void> { return WriteString(v.text); },
                          [&](const TimeSpan& v) -> Engine::Result<void> { WriteBits(static_cast<std::uint64_t>(v.ticks), 8); return {}; },
                          [&](const DateTime& v) -> Engine::Result<void> { WriteBits(v.bits, 8); return {}; },
                          [&](const auto&) -> Engine::Result<void> { return WriteError("a value is not a primitive"); },
                      },
        value);
}

Engine::Result<void> Writer::WriteStringObject(const std::string& text)
{
    WriteRecordType(RecordType::BinaryObjectString);
    // Each string object takes a fresh id, so equal texts are written again and not shared.
    WriteInt32(nextId++);
    return WriteString(text);
}

Engine::Result<void> Writer::WriteString(std::string_view text)
{
    if (text.size() > std::size_t(std::numeric_limits<std::int32_t>::max()))
        return WriteError("a string is longer than 2^31 - 1 bytes");
    if (!Engine::Utf8::IsValid(text))
        return WriteError("a string is not valid UTF-8");
    // The length goes out in groups of seven bits, lowest first, with the high bit set while more
    // follow: 300 becomes 0xAC 0x02. The loop tests at the end so that an empty string still
    // writes its single 0 byte.
    auto length = static_cast<std::uint32_t>(text.size());
    do {
        std::uint8_t group = length & 0x7F;
        length >>= 7;
        WriteByte(length != 0 ? (group | 0x80) : group);
    } while (length != 0);
    out.insert(out.end(), text.begin(), text.end());
    return {};
}

// Appends the low `size` bytes, lowest first: 0x0102 with size 2 gives 0x02 0x01. Size must not
// exceed 8, as a shift by 64 is undefined.
void Writer::WriteBits(std::uint64_t bits, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

}
