/*
 * Checks how User, Training and Diagram decode from streams that differ in form from what their
 * own encoders write. Most streams are assembled record by record with NrbfBytes, whose calls must
 * follow the byte order of the format: header, libraries, root class, values, MessageEnd.
 * Accepting tests compare fields of the decoded record, and the structural fault test matches part
 * of the error message. The truncation test also calls Nrbf::Reader::Read directly, to tell a
 * refused stream from a refused record.
 */
#include "app/store/Diagram.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "engine/nrbf/Reader.h"
#include "tests/engine/nrbf/NrbfBytes.h"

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
    // Type bytes first, Primitive and String, then Int32 for the one primitive, the library id 2
    // and level 4.
    bytes.Raw({ 0, 1, 8 }).I32(2).I32(4);
    // Only the fileName value is open at this point, so the callback writes a single record.
    value(bytes);
    return bytes.End();
}

TEST(RecordReadingTest, ClassWithIdReusesTheMetadataOfAnEarlierObject)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, USER_CLASS, { "previousCountDown", "countDown", "fileName" });
    // Each Class member brings its class name and library id; the final 2 belongs to the user
    // class. Leaving one out would shift everything after it.
    bytes.Raw({ 4, 4, 1 }).Str("Core.CountDown").I32(2).Str("Core.CountDown").I32(2).I32(2);
    // This first enumeration holds 1 and the second holds 5, so the check on countDown can tell
    // them apart.
    bytes.Enumeration(-3, "Core.CountDown", 2, 1);
    bytes.U8(1).I32(-4).I32(-3).I32(5); // ClassWithId: object -4, metadata of object -3, value__ 5.
    bytes.ObjectString(4, "f").End();

    auto user = User::Decode(bytes.data);
    ASSERT_TRUE(user) << user.GetError().message;
    EXPECT_EQ(user->countDown, Core::CountDown::PhaseBreath);
    EXPECT_EQ(user->fileName, "f");
}

TEST(RecordReadingTest, AcceptsTheEnumerationAsASystemClass)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, USER_CLASS, { "countDown" });
    bytes.U8(3).Str("Core.CountDown").I32(2);
    // A system class has no library id: after Primitive and Int32 comes the value 3. Object id 2
    // and library id 2 may coexist.
    bytes.ClassInfo(4, 2, "Core.CountDown", { "value__" }).Raw({ 0, 8 }).I32(3);
    bytes.End();

    auto user = User::Decode(bytes.data);
    // The stream has countDown as its only member, so decoding must also accept a user whose other
    // members are absent.
    ASSERT_TRUE(user) << user.GetError().message;
    EXPECT_EQ(user->countDown, Core::CountDown::MouseBreath);
}

TEST(RecordReadingTest, AcceptsClassRecordsWithoutMemberTypes)
{
    // ClassWithMembers carries no member types: every value is a record of its own, the
    // primitives as MemberPrimitiveTyped. The enumeration comes as SystemClassWithMembers.
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara").ClassInfo(3, 1, USER_CLASS, { "experience", "isTip", "countDown", "name" });
    bytes.I32(2);
    bytes.U8(8).U8(8).I32(33);
    bytes.U8(8).U8(1).U8(1);
    // The enumeration has no member types either, so its value__ is boxed as well: record 8, type
    // Int32, value 2.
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

TEST(RecordReadingTest, NullRunsCoverConsecutiveMembers)
{
    // The wide form differs from the narrow one only in its record type and in a four-byte count.
    for (bool wide : { false, true }) {
        NrbfBytes bytes;
        bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, USER_CLASS, { "name", "fileName", "experience" });
        bytes.Raw({ 1, 1, 0, 8 }).I32(2);
        if (wide)
            bytes.U8(14).I32(2);
        else
            bytes.U8(13).U8(2);
        bytes.I32(8).End();

        auto user = User::Decode(bytes.data);
        ASSERT_TRUE(user) << user.GetError().message;
        // A null leaves the optional name unset but turns fileName into an empty string. The 8
        // read for experience shows that the run ended at the right member.
        EXPECT_FALSE(user->name.has_value());
        EXPECT_EQ(user->fileName, "");
        EXPECT_EQ(user->experience, 8);
    }
}

TEST(RecordReadingTest, ResolvesReferencesToStringsWrittenAfterTheRoot)
{
    // The reference comes before its target, so fileName can't be settled while the root is being
    // read.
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

    // Covers ids that the encoders don't use: root 5, library 3 and enumeration -9. String 17
    // serves as both name and fileName, the second time by reference.
    NrbfBytes shared;
    shared.Header(5).Library(3, "Other");
    shared.ClassInfo(5, 5, USER_CLASS, { "countDown", "name", "fileName" });
    shared.Raw({ 4, 1, 1 }).Str("Core.CountDown").I32(3).I32(3);
    shared.Enumeration(-9, "Core.CountDown", 3, 2).ObjectString(17, "g").Reference(17).End();

    return { *training.Encode(), *user.Encode(), *diagram.Encode(), shared.data };
}

TEST(RecordReadingTest, EveryTruncationIsAnError)
{
    for (const auto& stream : ValidStreams()) {
        // Without this check, a stream that was invalid from the start would pass the loop below
        // unnoticed.
        ASSERT_TRUE(Nrbf::Reader::Read(stream));
        // The longest prefix lacks just the final MessageEnd byte, and even that has to be
        // refused.
        for (std::size_t length = 0; length < stream.size(); ++length) {
            std::span<const std::uint8_t> prefix(stream.data(), length);
            auto document = Nrbf::Reader::Read(prefix);
            EXPECT_FALSE(document) << "a prefix of " << length << " of " << stream.size() << " bytes was accepted";
            EXPECT_FALSE(User::Decode(prefix));
            EXPECT_FALSE(Training::Decode(prefix));
            EXPECT_FALSE(Diagram::Decode(prefix));
        }
    }
}

TEST(RecordReadingTest, StructuralFaultsAreErrors)
{
    // `what` labels a failing case, and `message` is the part of the error text that identifies
    // the expected check.
    struct Case {
        const char* what;
        NrbfBytes bytes;
        const char* message;
    };
    std::vector<Case> cases;

    NrbfBytes twice;
    twice.Header().Library(2, "a").Library(2, "b");
    cases.push_back({ "library declared twice", twice, "declared twice" });

    NrbfBytes unknownMetadata;
    // Object 1 asks for the class layout of object 50, which no earlier record defines.
    unknownMetadata.Header().U8(1).I32(1).I32(50).End();
    cases.push_back({ "ClassWithId without metadata", unknownMetadata, "metadata of object 50" });

    NrbfBytes longRun;
    longRun.Header().Library(2, "K").ClassInfo(5, 1, USER_CLASS, { "name", "fileName" }).Raw({ 1, 1 }).I32(2);
    // Two members are open and the run claims three.
    longRun.U8(13).U8(3).End();
    cases.push_back({ "null run past the last member", longRun, "2 members left" });

    NrbfBytes wideRun;
    wideRun.Header().Library(2, "K").ClassInfo(5, 1, USER_CLASS, { "name" }).Raw({ 1 }).I32(2);
    // The four-byte count is signed, so -1 has to be refused as a number and not taken as a huge
    // run.
    wideRun.U8(14).I32(-1).End();
    cases.push_back({ "negative null run", wideRun, "null run of -1" });

    NrbfBytes enumWithoutValue;
    enumWithoutValue.Header().Library(2, "K").ClassInfo(5, 1, USER_CLASS, { "countDown" });
    enumWithoutValue.U8(4).Str("Core.CountDown").I32(2).I32(2);
    // A readable class with one Int32 member, refused because that member is not called value__.
    enumWithoutValue.ClassInfo(5, 3, "Core.CountDown", { "value" }).Raw({ 0, 8 }).I32(2).I32(1).End();
    cases.push_back({ "enumeration without value__", enumWithoutValue, "value__" });

    NrbfBytes primitiveString;
    // Strings are records of their own, so type 18 is refused as an inline primitive before a
    // value is needed.
    primitiveString.Header().Library(2, "K").ClassInfo(5, 1, USER_CLASS, { "name" }).Raw({ 0, 18 }).I32(2).End();
    cases.push_back({ "primitive member of type String", primitiveString, "primitive type 18" });

    NrbfBytes topLevelReference;
    topLevelReference.Header().Reference(1).End();
    cases.push_back({ "reference at the top level", topLevelReference, "top level" });

    // No bytes at all, not even a header.
    NrbfBytes empty;
    cases.push_back({ "empty stream", empty, "empty" });

    for (const auto& c : cases) {
        auto user = User::Decode(c.bytes.data);
        // Stops at the first stream that is accepted, since the next line needs an error to read.
        ASSERT_FALSE(user) << c.what;
        EXPECT_NE(user.GetError().message.find(c.message), std::string::npos) << c.what << ": " << user.GetError().message;
    }
}

}
}
