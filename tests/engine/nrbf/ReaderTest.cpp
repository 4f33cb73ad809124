/*
 * Checks the NRBF reader from two sides: what the Writer produces must read back equal, and
 * hand-built or damaged byte streams must be refused with an error that names the cause.
 * LevelTwelve supplies one valid stream that the truncation and damage tests cut or patch at fixed
 * offsets, so changing its class, member names or values moves those offsets. NrbfBytes builds the
 * streams that need nesting, null runs or references. Successful reads are inspected through the
 * document's root, its object table and a typed view.
 */
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/RecordView.h"
#include "engine/nrbf/Writer.h"
#include "tests/engine/nrbf/NrbfBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace Nrbf {
namespace {

using NrbfTest::NrbfBytes;

// The 62 characters of this name and the 47 of the class name below are counted in the fixed
// offsets of DamagedStreamsAreErrors; changing either shifts everything stored behind it.
constexpr std::string_view LIBRARY = "Kelvara, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::string_view TRAINING_CLASS = "Controller.Save.SaveTrainingController+Training";

// The stream of a level record of level 12, built from a plain object of the stored class (the
// record store pins these same bytes for its Training record).
std::vector<std::uint8_t> LevelTwelve()
{
    using P = PrimitiveType;
    // memberNames, memberTypes and the object's values are parallel lists, entry i of each
    // describing the same member. Only primitives carry an extra type byte, so these five members
    // give five binary types but four primitive types.
    auto info = std::make_shared<ClassInfo>();
    info->name = TRAINING_CLASS;
    info->libraryName = LIBRARY;
    info->memberNames = { "level", "isOpen", "isSelected", "isReached", "fileName" };
    info->memberTypes = { MemberType::Primitive(P::Int32), MemberType::Primitive(P::Boolean),
        MemberType::Primitive(P::Boolean), MemberType::Primitive(P::Boolean), MemberType::String() };
    return *Writer::Write(Object { info, { std::int32_t(12), false, false, false, std::string("12") } });
}

TEST(ReaderTest, EveryPrimitiveTypeSurvivesWriterAndReader)
{
    using P = PrimitiveType;
    // Many values fail if width or sign is mixed up: 60000 does not fit a signed 16-bit integer,
    // 4000000000 does not fit a signed 32-bit one, and the DateTime has its top bit set. The
    // second Char lies beyond U+FFFF and takes four UTF-8 bytes.
    const std::vector<std::pair<P, Value>> primitives = {
        { P::Boolean, true },
        { P::Byte, std::uint8_t(200) },
        { P::SByte, std::int8_t(-100) },
        { P::Int16, std::int16_t(-30000) },
        { P::UInt16, std::uint16_t(60000) },
        { P::Int32, std::int32_t(-7) },
        { P::UInt32, std::uint32_t(4000000000u) },
        { P::Int64, std::int64_t(-5) },
        { P::UInt64, std::uint64_t(18000000000000000000ull) },
        { P::Single, 1.5f },
        { P::Double, -2.25 },
        { P::Char, Char { U'ж' } },
        { P::Char, Char { U'🫁' } },
        { P::Decimal, Decimal { "-12.50" } },
        { P::TimeSpan, TimeSpan { -600000000 } },
        { P::DateTime, DateTime { 0x88D9A4D5E0000001ull } },
    };
    auto info = std::make_shared<ClassInfo>();
    info->name = "Kelvara.Everything";
    info->libraryName = "Kelvara";
    // The object shares `info` through the pointer, so members appended to it in the loop also
    // belong to the object. The 16 entries give 32 members, each needing its name, type and value
    // added in step.
    Object object { info, {} };
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        info->memberNames.push_back("p" + std::to_string(i));
        info->memberTypes.push_back(MemberType::Primitive(primitives[i].first));
        object.values.push_back(primitives[i].second);
        // The same value boxed behind an Object member, as MemberPrimitiveTyped.
        info->memberNames.push_back("boxed" + std::to_string(i));
        info->memberTypes.push_back(MemberType::Object());
        object.values.push_back(primitives[i].second);
    }

    auto bytes = Writer::Write(object);
    ASSERT_TRUE(bytes) << bytes.GetError().message;
    auto document = Reader::Read(*bytes);
    ASSERT_TRUE(document) << document.GetError().message;
    const Object* root = document->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->classInfo->memberTypes, info->memberTypes);
    // Values are variants, so equality also requires the same alternative: an Int16 that came back
    // as an Int32 of the same number would fail.
    EXPECT_EQ(root->values, object.values);
}

// A level record with the members `level` and `fileName` in library 2; `value` writes fileName.
NrbfBytes SmallTraining(const std::function<void(NrbfBytes&)>& value)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, TRAINING_CLASS, { "level", "fileName" });
    // The types are primitive (0) and string (1), with 8 making the primitive an Int32. Library id
    // 2 and the `level` value 4 follow, so the callback must write exactly one value, that of
    // fileName.
    bytes.Raw({ 0, 1, 8 }).I32(2).I32(4);
    value(bytes);
    return bytes.End();
}

TEST(ReaderTest, EveryTruncationIsAnError)
{
    NrbfBytes shared;
    shared.Header(5).Library(3, "Other");
    shared.ClassInfo(5, 5, "Controller.Save.SaveUserController+User", { "countDown", "name", "fileName" });
    // Type 4 is a class from a library, so it is followed by that class's name and library id; the
    // two string members add nothing. The last 3 is the library of the outer class.
    shared.Raw({ 4, 1, 1 }).Str("Core.CountDown").I32(3).I32(3);
    shared.Enumeration(-9, "Core.CountDown", 3, 2).ObjectString(17, "g").Reference(17).End();

    for (const auto& stream : { LevelTwelve(), shared.data }) {
        // The whole stream must read first, otherwise its prefixes could fail for an unrelated
        // reason.
        ASSERT_TRUE(Reader::Read(stream));
        for (std::size_t length = 0; length < stream.size(); ++length) {
            std::span<const std::uint8_t> prefix(stream.data(), length);
            EXPECT_FALSE(Reader::Read(prefix)) << "a prefix of " << length << " of " << stream.size() << " bytes was accepted";
        }
    }
}

// Overwrites bytes without changing the length, so all other offsets stay valid. The stream is
// taken by value, which leaves the caller's copy intact; the replacement must fit between `offset`
// and the end.
std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t offset,
    std::initializer_list<std::uint8_t> replacement)
{
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + std::ptrdiff_t(offset));
    return bytes;
}

TEST(ReaderTest, DamagedStreamsAreErrors)
{
    const auto training = LevelTwelve();
    // Offsets into the level-12 stream: 17 BinaryLibrary, 90 class name length, 138 member count,
    // 185 binary types, 190 primitive types, 194 library id, 205 the fileName record, 211 its text.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Serves damage that changes the length: keeps the first `keep` bytes and appends `tail`.
    // Keeping all but one byte drops just the MessageEnd.
    auto withTail = [&](std::size_t keep, std::initializer_list<std::uint8_t> tail) {
        std::vector<std::uint8_t> bytes(training.begin(), training.begin() + std::ptrdiff_t(keep));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    // Integers are little-endian: FF FF FF 7F is 2147483647 members and FE FF FF FF is -2. A
    // string length of 0x7F claims 127 bytes where three remain, and five length bytes FF FF FF FF
    // 7F give 2^35 - 1. Id 1 at offset 206 collides with the root object, while root id 3 is the
    // id of the fileName string.
    const Case cases[] = {
        { "not a header", Patched(training, 0, { 0x05 }), "serialization header" },
        { "version 2.0", Patched(training, 9, { 0x02 }), "version 2.0" },
        { "undeclared library", Patched(training, 194, { 0x07 }), "library 7" },
        { "absurd member count", Patched(training, 138, { 0xFF, 0xFF, 0xFF, 0x7F }), "members" },
        { "negative member count", Patched(training, 138, { 0xFE, 0xFF, 0xFF, 0xFF }), "members" },
        { "string length past the end", Patched(training, 210, { 0x7F }), "past the end" },
        { "string length past 2^31", Patched(training, 90, { 0xFF, 0xFF, 0xFF, 0xFF, 0x7F }), "2^31" },
        { "string not UTF-8", Patched(training, 211, { 0xC0, 0xAF }), "UTF-8" },
        { "unknown binary type", Patched(training, 185, { 0x09 }), "member type 9" },
        { "unknown primitive type", Patched(training, 190, { 0x04 }), "primitive type 4" },
        { "array as member value", Patched(training, 205, { 0x11 }), "arrays" },
        { "unknown record type", Patched(training, 205, { 0x30 }), "(48)" },
        { "reference without target", withTail(205, { 0x09, 0x63, 0x00, 0x00, 0x00, 0x0B }), "object 99" },
        { "id used twice", Patched(training, 206, { 0x01 }), "used twice" },
        { "bytes after MessageEnd", withTail(training.size(), { 0x00 }), "follow the MessageEnd" },
        { "no MessageEnd", withTail(training.size() - 1, {}), "without a MessageEnd" },
        { "null run of zero", Patched(training, 205, { 0x0D, 0x00 }), "null run of 0" },
        { "root id of a string", Patched(training, 1, { 0x03 }), "root id 3" },
        { "root id of nothing", Patched(training, 1, { 0x09 }), "root id 9" },
        { "null at the top level", Patched(training, 17, { 0x0A }), "top level" },
    };
    for (const auto& c : cases) {
        auto document = Reader::Read(c.bytes);
        ASSERT_FALSE(document) << c.what;
        EXPECT_NE(document.GetError().message.find(c.message), std::string::npos)
            << c.what << ": " << document.GetError().message;
    }
}

TEST(ReaderTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Each nested object is a ClassWithId of the outer class, whose one Object member holds the
    // next: a few bytes per level.
    NrbfBytes bytes;
    bytes.Header().Library(2, "K").ClassInfo(5, 1, "Kelvara.Node", { "next" }).U8(2).I32(2);
    for (int depth = 0; depth < 100000; ++depth)
        bytes.U8(1).I32(depth + 2).I32(1);
    bytes.Null().End();

    auto document = Reader::Read(bytes.data);
    ASSERT_FALSE(document);
    EXPECT_NE(document.GetError().message.find("nest deeper"), std::string::npos) << document.GetError().message;
}

TEST(ReaderTest, NestingUpToTheLimitIsRead)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "K").ClassInfo(5, 1, "Kelvara.Node", { "next" }).U8(2).I32(2);
    // The outermost object does not count towards the limit: MAX_DEPTH nested objects below it
    // still read. The first of them has id 2 like the library, so object and library ids do not
    // collide.
    for (int depth = 0; depth < Reader::MAX_DEPTH; ++depth)
        bytes.U8(1).I32(depth + 2).I32(1);
    bytes.Null().End();
    EXPECT_TRUE(Reader::Read(bytes.data));
}

TEST(ReaderTest, NullRunsCannotInflateMemberValuesBeyondTheInputSize)
{
    // One class of 2000 Object members, then many ClassWithId objects whose members are all covered
    // by one 5-byte null run: each 14-byte record would stand for 2000 values.
    NrbfBytes bytes;
    bytes.Header().Library(2, "K").U8(5).I32(1).Str("Kelvara.Wide").I32(2000);
    for (int i = 0; i < 2000; ++i)
        bytes.Str("m");
    for (int i = 0; i < 2000; ++i)
        bytes.U8(2);
    bytes.I32(2).U8(14).I32(2000);
    // Together with the first object this claims 5001 * 2000, about 10 million values, from a
    // stream of roughly 76 KB.
    for (int i = 0; i < 5000; ++i)
        bytes.U8(1).I32(i + 10).I32(1).U8(14).I32(2000);
    bytes.End();

    auto document = Reader::Read(bytes.data);
    ASSERT_FALSE(document);
    EXPECT_NE(document.GetError().message.find("member values"), std::string::npos) << document.GetError().message;
}

TEST(ReaderTest, DocumentResolvesReferencesThroughItsObjectTable)
{
    // The fileName member refers to object 1, the root itself, so resolving it must lead back to
    // the root's own entry in the table.
    auto bytes = SmallTraining([](NrbfBytes& b) { b.Reference(1); });
    auto document = Reader::Read(bytes.data);
    ASSERT_TRUE(document) << document.GetError().message;
    const Value* fileName = document->Root()->Find("fileName");
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(std::get<Reference>(*fileName).idRef, 1);
    EXPECT_EQ(document->Resolve(*fileName), &document->objects.at(1));
    // A typed view refuses the self-reference as a string of the wrong type.
    auto view = RecordView::Open(*document, TRAINING_CLASS);
    ASSERT_TRUE(view) << view.GetError().message;
    std::string storedName;
    EXPECT_FALSE(view->Read("fileName", storedName));
}

}
}
