/*
 * Exercises the binary reader from single primitives up to whole User, Training and Diagram
 * records. Streams are either encoded from real records or assembled record by record with
 * NrbfBytes, then passed to NrbfReader::Read or to a record's Decode. Accepting tests compare the
 * decoded fields, while refusing tests look for a fragment of the error message, so a stream
 * rejected for the wrong reason still fails. ValidStreams feeds both the truncation and the damage
 * tests, and the damage test relies on its order and on exact byte offsets.
 */
#include "app/store/Diagram.h"
#include "app/store/NrbfReader.h"
#include "app/store/NrbfWriter.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "tests/store/NrbfBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace Controller::Save {
namespace {

using NrbfTest::NrbfBytes;

constexpr std::string_view USER_CLASS = "Controller.Save.SaveUserController+User";
constexpr std::string_view TRAINING_CLASS = "Controller.Save.SaveTrainingController+Training";

// A level record with the members `level` and `fileName` in library 2; `value` writes fileName.
NrbfBytes SmallTraining(const std::function<void(NrbfBytes&)>& value)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, TRAINING_CLASS, { "level", "fileName" });
    // Binary types Primitive and String, primitive type Int32 for level, library id 2, then the
    // value 4 for level.
    bytes.Raw({ 0, 1, 8 }).I32(2).I32(4);
    // The callback has to write exactly one record here, because fileName is the only member left
    // without a value.
    value(bytes);
    return bytes.End();
}

TEST(NrbfReaderTest, EveryPrimitiveTypeSurvivesWriterAndReader)
{
    using P = NrbfPrimitiveType;
    // The casts select the variant alternative, which has to match the primitive type beside it.
    // Several unsigned values exceed the signed range of their width, such as 60000 for 16 bits,
    // so a reader that mixed up signedness would return a different value.
    const std::vector<std::pair<P, NrbfValue>> primitives = {
        { P::Boolean, true }, { P::Byte, std::uint8_t(200) }, { P::SByte, std::int8_t(-100) },
        { P::Int16, std::int16_t(-30000) }, { P::UInt16, std::uint16_t(60000) }, { P::Int32, std::int32_t(-7) },
        { P::UInt32, std::uint32_t(4000000000u) }, { P::Int64, std::int64_t(-5) },
        { P::UInt64, std::uint64_t(18000000000000000000ull) }, { P::Single, 1.5f }, { P::Double, -2.25 },
        { P::Char, NrbfChar { U'ж' } }, { P::Char, NrbfChar { U'🫁' } }, { P::Decimal, NrbfDecimal { "-12.50" } },
        { P::TimeSpan, NrbfTimeSpan { -600000000 } }, { P::DateTime, NrbfDateTime { 0x88D9A4D5E0000001ull } },
    };
    auto info = std::make_shared<NrbfClassInfo>();
    info->name = "Kelvara.Everything";
    info->libraryName = "Kelvara";
    // The object shares ownership of info, so the names and types added in the loop below are
    // visible through it.
    NrbfObject object { info, {} };
    // Names, types and values grow in step, two entries per primitive: index 2i is the plain
    // member and 2i + 1 the boxed one. The 16 primitives therefore give 32 members.
    for (std::size_t i = 0; i < primitives.size(); ++i) {
        info->memberNames.push_back("p" + std::to_string(i));
        info->memberTypes.push_back(NrbfMemberType::Primitive(primitives[i].first));
        object.values.push_back(primitives[i].second);
        // The same value boxed behind an Object member, as MemberPrimitiveTyped.
        info->memberNames.push_back("boxed" + std::to_string(i));
        info->memberTypes.push_back(NrbfMemberType::Object());
        object.values.push_back(primitives[i].second);
    }

    auto bytes = NrbfWriter::Write(object);
    ASSERT_TRUE(bytes) << bytes.GetError().message;
    auto document = NrbfReader::Read(*bytes);
    ASSERT_TRUE(document) << document.GetError().message;
    const NrbfObject* root = document->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->classInfo->memberTypes, info->memberTypes);
    // Variants are equal only when they hold the same alternative, so this checks the type of each
    // value as well as its content.
    EXPECT_EQ(root->values, object.values);
}

TEST(NrbfReaderTest, ClassWithIdReusesTheMetadataOfAnEarlierObject)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, USER_CLASS, { "previousCountDown", "countDown", "fileName" });
    // Both enumeration members have binary type Class, which adds a class name and library id for
    // each. The String member adds nothing, and the last 2 is the library id of the user class
    // itself.
    bytes.Raw({ 4, 4, 1 }).Str("Core.CountDown").I32(2).Str("Core.CountDown").I32(2).I32(2);
    // Object -3 supplies previousCountDown and, more importantly, the metadata that the next
    // record borrows. User::Encode writes no member of that name, so decoding also has to tolerate
    // an extra one.
    bytes.Enumeration(-3, "Core.CountDown", 2, 1);
    bytes.U8(1).I32(-4).I32(-3).I32(5); // ClassWithId: object -4, metadata of object -3, value__ 5.
    bytes.ObjectString(4, "f").End();

    auto user = User::Decode(bytes.data);
    ASSERT_TRUE(user) << user.GetError().message;
    // PhaseBreath has the value 5 from the ClassWithId record; the 1 stored in object -3 would
    // show that the wrong object was read.
    EXPECT_EQ(user->countDown, Core::CountDown::PhaseBreath);
    EXPECT_EQ(user->fileName, "f");
}

TEST(NrbfReaderTest, AcceptsTheEnumerationAsASystemClass)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, USER_CLASS, { "countDown" });
    // Binary type 3, SystemClass, is followed by a class name alone. The 2 after it is already the
    // library id of the user class.
    bytes.U8(3).Str("Core.CountDown").I32(2);
    // Record type 4 carries member types but no library id, so the value 3 follows the type bytes
    // directly. Its object id 2 equals the library id 2, which must not count as a duplicate.
    bytes.ClassInfo(4, 2, "Core.CountDown", { "value__" }).Raw({ 0, 8 }).I32(3);
    bytes.End();

    auto user = User::Decode(bytes.data);
    ASSERT_TRUE(user) << user.GetError().message;
    EXPECT_EQ(user->countDown, Core::CountDown::MouseBreath);
}

TEST(NrbfReaderTest, AcceptsClassRecordsWithoutMemberTypes)
{
    // ClassWithMembers carries no member types: every value is a record of its own, the
    // primitives as MemberPrimitiveTyped. The enumeration comes as SystemClassWithMembers.
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara").ClassInfo(3, 1, USER_CLASS, { "experience", "isTip", "countDown", "name" });
    // With no type bytes in record type 3, the library id comes straight after the member names.
    bytes.I32(2);
    // Record type 8, then primitive type 8 for Int32, then the value 33. The next line has the
    // same shape with primitive type 1, Boolean.
    bytes.U8(8).U8(8).I32(33);
    bytes.U8(8).U8(1).U8(1);
    bytes.ClassInfo(2, 2, "Core.CountDown", { "value__" }).U8(8).U8(8).I32(2);
    bytes.ObjectString(3, "Вера");
    bytes.End();

    auto user = User::Decode(bytes.data);
    ASSERT_TRUE(user) << user.GetError().message;
    EXPECT_EQ(user->experience, 33);
    EXPECT_TRUE(user->isTip);
    EXPECT_EQ(user->countDown, Core::CountDown::WalkBreath);
    EXPECT_EQ(user->name, "Вера");
}

TEST(NrbfReaderTest, NullRunsCoverConsecutiveMembers)
{
    // Record 13 stores its count in one byte and record 14 in four; both must have the same
    // effect.
    for (bool wide : { false, true }) {
        NrbfBytes bytes;
        bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, USER_CLASS, { "name", "fileName", "experience" });
        bytes.Raw({ 1, 1, 0, 8 }).I32(2);
        if (wide)
            bytes.U8(14).I32(2);
        else
            bytes.U8(13).U8(2);
        // The run of 2 uses up name and fileName, so these four bytes belong to experience. A run
        // counted one short or one long would shift every later read.
        bytes.I32(8).End();

        auto user = User::Decode(bytes.data);
        ASSERT_TRUE(user) << user.GetError().message;
        // The same null gives two results: name is optional and stays without a value, while
        // fileName becomes an empty string.
        EXPECT_FALSE(user->name.has_value());
        EXPECT_EQ(user->fileName, "");
        EXPECT_EQ(user->experience, 8);
    }
}

TEST(NrbfReaderTest, ResolvesReferencesToStringsWrittenAfterTheRoot)
{
    // Id 40 is not defined when the reference is read, so it can only be resolved once the later
    // records are in.
    auto bytes = SmallTraining([](NrbfBytes& b) { b.Reference(40); });
    bytes.data.pop_back(); // Reopen the stream before MessageEnd.
    bytes.ObjectString(40, "4").End();

    auto training = Training::Decode(bytes.data);
    ASSERT_TRUE(training) << training.GetError().message;
    EXPECT_EQ(training->fileName, "4");
    EXPECT_EQ(training->level, 4);
}

std::vector<std::vector<std::uint8_t>> ValidStreams()
{
    User user("6b1d3e8a-52f0-4c7e-9a3b-0d4e5f6a7b8c");
    user.name = "Алиса";
    user.countDown = Core::CountDown::PushUpBreath;
    Diagram diagram("9b2f4c1e-7a3d-4e8b-b6a1-2c5d8e9f0a1b");
    diagram.name = "Хорошо";
    Training training("12");
    training.level = 12;

    // Varies what the encoders keep fixed: root id 5 instead of 1, library id 3, a negative object
    // id, and one string shared by two members.
    NrbfBytes shared;
    shared.Header(5).Library(3, "Other");
    shared.ClassInfo(5, 5, USER_CLASS, { "countDown", "name", "fileName" });
    shared.Raw({ 4, 1, 1 }).Str("Core.CountDown").I32(3).I32(3);
    // The name defines string 17 and fileName refers back to it.
    shared.Enumeration(-9, "Core.CountDown", 3, 2).ObjectString(17, "g").Reference(17).End();

    // The level-12 stream has to stay first, since DamagedStreamsAreErrors takes element 0 and
    // patches it at fixed offsets.
    return { *training.Encode(), *user.Encode(), *diagram.Encode(), shared.data };
}

TEST(NrbfReaderTest, EveryTruncationIsAnError)
{
    for (const auto& stream : ValidStreams()) {
        // Shows that the full stream is valid, so that the failures below come from the cut and
        // not from the stream itself.
        ASSERT_TRUE(NrbfReader::Read(stream));
        // Starts with the empty prefix and ends one byte short, where only MessageEnd is missing.
        for (std::size_t length = 0; length < stream.size(); ++length) {
            std::span<const std::uint8_t> prefix(stream.data(), length);
            auto document = NrbfReader::Read(prefix);
            EXPECT_FALSE(document) << "a prefix of " << length << " of " << stream.size() << " bytes was accepted";
            EXPECT_FALSE(User::Decode(prefix));
            EXPECT_FALSE(Training::Decode(prefix));
            EXPECT_FALSE(Diagram::Decode(prefix));
        }
    }
}

std::vector<std::uint8_t> Patched(std::vector<std::uint8_t> bytes, std::size_t offset,
    std::initializer_list<std::uint8_t> replacement)
{
    // Overwrites in place without changing the length, so later offsets still hold. The
    // replacement has to fit between offset and the end of the bytes.
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + std::ptrdiff_t(offset));
    return bytes;
}

TEST(NrbfReaderTest, DamagedStreamsAreErrors)
{
    const auto training = ValidStreams()[0];
    // Offsets into the level-12 stream: 17 BinaryLibrary, 90 class name length, 138 member count,
    // 185 binary types, 190 primitive types, 194 library id, 205 the fileName record, 211 its text.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Keeps the first `keep` bytes and appends the tail, for cases where the stream has to become
    // shorter or longer.
    auto withTail = [&](std::size_t keep, std::initializer_list<std::uint8_t> tail) {
        std::vector<std::uint8_t> bytes(training.begin(), training.begin() + std::ptrdiff_t(keep));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    // Each patch breaks one rule. For example, 0x7F at offset 210 claims 127 bytes of text where 3
    // bytes remain, and 0x01 at 206 gives the fileName string the id of the root. The five bytes
    // FF FF FF FF 7F at 90 encode 2^35 - 1, and FE FF FF FF at 138 is a member count of -2.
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
        auto document = NrbfReader::Read(c.bytes);
        ASSERT_FALSE(document) << c.what;
        // Matching only a fragment leaves the wording free but pins down which check refused the
        // stream.
        EXPECT_NE(document.GetError().message.find(c.message), std::string::npos)
            << c.what << ": " << document.GetError().message;
    }
}

TEST(NrbfReaderTest, StructuralFaultsAreErrors)
{
    struct Case {
        const char* what;
        NrbfBytes bytes;
        const char* message;
    };
    std::vector<Case> cases;

    NrbfBytes twice;
    // No MessageEnd follows, so the expected message also shows that the second declaration is
    // refused before the end is reached.
    twice.Header().Library(2, "a").Library(2, "b");
    cases.push_back({ "library declared twice", twice, "declared twice" });

    NrbfBytes unknownMetadata;
    unknownMetadata.Header().U8(1).I32(1).I32(50).End();
    cases.push_back({ "ClassWithId without metadata", unknownMetadata, "metadata of object 50" });

    NrbfBytes longRun;
    longRun.Header().Library(2, "K").ClassInfo(5, 1, USER_CLASS, { "name", "fileName" }).Raw({ 1, 1 }).I32(2);
    // The run of 3 meets only two members, name and fileName.
    longRun.U8(13).U8(3).End();
    cases.push_back({ "null run past the last member", longRun, "2 members left" });

    NrbfBytes wideRun;
    wideRun.Header().Library(2, "K").ClassInfo(5, 1, USER_CLASS, { "name" }).Raw({ 1 }).I32(2);
    wideRun.U8(14).I32(-1).End();
    cases.push_back({ "negative null run", wideRun, "null run of -1" });

    NrbfBytes enumWithoutValue;
    enumWithoutValue.Header().Library(2, "K").ClassInfo(5, 1, USER_CLASS, { "countDown" });
    enumWithoutValue.U8(4).Str("Core.CountDown").I32(2).I32(2);
    // The records are well formed, but the single member is called value, so the number of the
    // enumeration can't be found.
    enumWithoutValue.ClassInfo(5, 3, "Core.CountDown", { "value" }).Raw({ 0, 8 }).I32(2).I32(1).End();
    cases.push_back({ "enumeration without value__", enumWithoutValue, "value__" });

    NrbfBytes primitiveString;
    // Type 18 is String, which the format writes as a record of its own and not as an inline
    // primitive. No value follows, as the type byte alone has to be refused.
    primitiveString.Header().Library(2, "K").ClassInfo(5, 1, USER_CLASS, { "name" }).Raw({ 0, 18 }).I32(2).End();
    cases.push_back({ "primitive member of type String", primitiveString, "primitive type 18" });

    NrbfBytes topLevelReference;
    topLevelReference.Header().Reference(1).End();
    cases.push_back({ "reference at the top level", topLevelReference, "top level" });

    NrbfBytes empty;
    cases.push_back({ "empty stream", empty, "empty" });

    for (const auto& c : cases) {
        // Decoding through User covers faults in the records as well as faults in what they mean
        // for a user.
        auto user = User::Decode(c.bytes.data);
        ASSERT_FALSE(user) << c.what;
        EXPECT_NE(user.GetError().message.find(c.message), std::string::npos) << c.what << ": " << user.GetError().message;
    }
}

TEST(NrbfReaderTest, DeepNestingIsRefusedWithoutExhaustingTheStack)
{
    // Each nested object is a ClassWithId of the outer class, whose one Object member holds the
    // next: a few bytes per level.
    NrbfBytes bytes;
    bytes.Header().Library(2, "K").ClassInfo(5, 1, "Kelvara.Node", { "next" }).U8(2).I32(2);
    // Each level takes 9 bytes, so 100000 levels fit in about 900 KB. Ids start at 2 because the
    // outer object has id 1.
    for (int depth = 0; depth < 100000; ++depth)
        bytes.U8(1).I32(depth + 2).I32(1);
    bytes.Null().End();

    auto document = NrbfReader::Read(bytes.data);
    ASSERT_FALSE(document);
    EXPECT_NE(document.GetError().message.find("nest deeper"), std::string::npos) << document.GetError().message;
}

TEST(NrbfReaderTest, NestingUpToTheLimitIsRead)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "K").ClassInfo(5, 1, "Kelvara.Node", { "next" }).U8(2).I32(2);
    // The outer object comes on top of these, so the limit counts the MAX_DEPTH objects nested
    // below it.
    for (int depth = 0; depth < NrbfReader::MAX_DEPTH; ++depth)
        bytes.U8(1).I32(depth + 2).I32(1);
    bytes.Null().End();
    EXPECT_TRUE(NrbfReader::Read(bytes.data));
}

TEST(NrbfReaderTest, NullRunsCannotInflateMemberValuesBeyondTheInputSize)
{
    // One class of 2000 Object members, then many ClassWithId objects whose members are all covered
    // by one 5-byte null run: each 14-byte record would stand for 2000 values.
    NrbfBytes bytes;
    bytes.Header().Library(2, "K").U8(5).I32(1).Str("Kelvara.Wide").I32(2000);
    for (int i = 0; i < 2000; ++i)
        bytes.Str("m");
    for (int i = 0; i < 2000; ++i)
        bytes.U8(2);
    // The run fills all members of the first object, so the objects that follow stand at the top
    // level and the depth limit plays no part.
    bytes.I32(2).U8(14).I32(2000);
    // 5000 records of 14 bytes are 70000 bytes of input but would expand to 10 million values.
    for (int i = 0; i < 5000; ++i)
        bytes.U8(1).I32(i + 10).I32(1).U8(14).I32(2000);
    bytes.End();

    auto document = NrbfReader::Read(bytes.data);
    ASSERT_FALSE(document);
    EXPECT_NE(document.GetError().message.find("member values"), std::string::npos) << document.GetError().message;
}

TEST(NrbfReaderTest, DocumentResolvesReferencesThroughItsObjectTable)
{
    // The fileName member refers to object 1, which is the root that contains it.
    auto bytes = SmallTraining([](NrbfBytes& b) { b.Reference(1); });
    auto document = NrbfReader::Read(bytes.data);
    ASSERT_TRUE(document) << document.GetError().message;
    const NrbfValue* fileName = document->Root()->Find("fileName");
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(std::get<NrbfReference>(*fileName).idRef, 1);
    // Comparing addresses shows that Resolve returns the entry in the object table and not a copy.
    EXPECT_EQ(document->Resolve(*fileName), &document->objects.at(1));
    // The record layer refuses the self-reference as a file name of the wrong type.
    EXPECT_FALSE(Training::FromNrbf(*document));
}

}
}
