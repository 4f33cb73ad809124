/*
 * Checks how a user profile is turned into bytes and back, and how tolerant decoding is of streams
 * laid out differently. Registered supplies a filled-in profile that serves both as input for
 * round trips and as the expected result for hand-built streams. The UserMember helpers write the
 * class description and RegisteredPrimitivesUpToCountDown the first values; each test then adds
 * the rest itself, varying ids, libraries, strings and the enumeration. The stream has no
 * separators, so names, types and values must be written in one matching order.
 */
#include "app/store/User.h"
#include "tests/engine/nrbf/NrbfBytes.h"

#include <gtest/gtest.h>

namespace Controller::Save {
namespace {

using NrbfTest::NrbfBytes;

constexpr std::string_view USER_CLASS = "Controller.Save.SaveUserController+User";
constexpr std::string_view GUID = "6b1d3e8a-52f0-4c7e-9a3b-0d4e5f6a7b8c";

// RegisteredPrimitivesUpToCountDown writes the first seven of these values again as literals, so a
// change here must be made there too. 5400.75 is exact in a float, which lets the tests compare
// with plain equality.
User Registered()
{
    User user { std::string(GUID) };
    user.lastSession = 638412345678901234;
    user.isLevelUpdate = true;
    user.installDay = 638000000000000000;
    user.amountTrainingTime = 5400.75f;
    user.trainingDay = 42;
    user.experience = 17;
    user.trainingCount = 3;
    user.countDown = Core::CountDown::WalkBreath;
    user.isTrainingDaysUpdate = true;
    user.isTip = true;
    user.name = "Алиса";
    return user;
}

TEST(UserTest, NewProfileHasTheDocumentedDefaults)
{
    User user;
    EXPECT_EQ(user.trainingDay, 1);
    EXPECT_EQ(user.countDown, Core::CountDown::Breath);
    // A new profile has no name at all, which differs from having an empty one.
    EXPECT_FALSE(user.name.has_value());
    EXPECT_EQ(user.lastSession, 0);
    EXPECT_EQ(user.installDay, 0);
}

TEST(UserTest, RoundTripsEveryStoredField)
{
    // The first case has no name, the second a non-ASCII one and emptyName an empty one; decoding
    // must keep these three apart.
    std::vector<User> cases = { User { std::string(GUID) }, Registered() };
    User emptyName = Registered();
    emptyName.name = "";
    cases.push_back(emptyName);
    // Covers the enumeration values 0 to 5, each on an otherwise identical profile.
    for (int kind = 0; kind <= 5; ++kind) {
        User user = Registered();
        user.countDown = static_cast<Core::CountDown>(kind);
        cases.push_back(user);
    }
    for (const auto& user : cases) {
        auto bytes = user.Encode();
        ASSERT_TRUE(bytes) << bytes.GetError().message;
        auto decoded = User::Decode(*bytes);
        ASSERT_TRUE(decoded) << decoded.GetError().message;
        EXPECT_EQ(*decoded, user) << "countDown " << int(user.countDown) << ", name " << user.name.value_or("(none)");
    }
}

// The member types of the profile class in stored order, as a .NET writer declares them, with the
// enumeration's class in library `enumLibrary`.
void UserMemberTypes(NrbfBytes& bytes, std::int32_t enumLibrary)
{
    // One entry for each of the twelve members; the 4 in eighth place belongs to countDown.
    bytes.Raw({ 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 1, 1 });
    // Further type details follow in member order: one byte for each primitive, and a class name
    // with library id for countDown. The two strings at the end add nothing.
    bytes.Raw({ 9, 1, 9, 11, 8, 8, 8 }).Str("Core.CountDown").I32(enumLibrary).Raw({ 1, 1 });
}

void UserMemberNames(NrbfBytes& bytes, std::int32_t objectId)
{
    bytes.ClassInfo(5, objectId, USER_CLASS,
        { "lastSession", "isLevelUpdate", "installDay", "amountTrainingTime", "trainingDay", "experience",
            "trainingCount", "countDown", "isTrainingDaysUpdate", "isTip", "name", "fileName" });
}

void RegisteredPrimitivesUpToCountDown(NrbfBytes& bytes)
{
    // The width of each value must match its declared type, or everything after it is read from
    // the wrong position.
    bytes.I64(638412345678901234).U8(1).I64(638000000000000000).F32(5400.75f).I32(42).I32(17).I32(3);
}

TEST(UserTest, ReadsAStreamOfAnotherWriterWithSharedStrings)
{
    // Another library name and id, the root under id 5 named by the header, the enumeration under
    // a negative id as value types get it, and fileName sharing the name's string object.
    NrbfBytes bytes;
    bytes.Header(5).Library(3, "BreathApp.Core, Version=2.3.0.0, Culture=neutral, PublicKeyToken=null");
    UserMemberNames(bytes, 5);
    UserMemberTypes(bytes, 3);
    // This is the id of the library that holds the profile class, and it closes the class
    // description before the values begin.
    bytes.I32(3);
    RegisteredPrimitivesUpToCountDown(bytes);
    // The stored value 2 must come back as WalkBreath, the countDown that Registered sets.
    bytes.Enumeration(-9, "Core.CountDown", 3, 2);
    bytes.U8(1).U8(1);
    bytes.ObjectString(17, GUID);
    // fileName points back to string 17, so it equals the name. Registered already has this GUID
    // as fileName, which is why only the name changes in the expected profile.
    bytes.Reference(17);
    bytes.End();

    auto decoded = User::Decode(bytes.data);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    User expected = Registered();
    expected.name = std::string(GUID);
    EXPECT_EQ(*decoded, expected);
}

TEST(UserTest, ReadsAStreamOfAnotherWriterWithNullNameAndLateLibrary)
{
    // The enumeration's class comes from a second library, declared just before its record; the
    // ids run downwards and the name is ObjectNull.
    NrbfBytes bytes;
    bytes.Header(1000).Library(700, "Breath.Model");
    UserMemberNames(bytes, 1000);
    // Library 701 is mentioned here before it is declared; the reader must accept that, as its
    // record arrives only ahead of the enumeration.
    UserMemberTypes(bytes, 701);
    bytes.I32(700);
    RegisteredPrimitivesUpToCountDown(bytes);
    bytes.Library(701, "Breath.Core");
    // Value 4 stands for PushUpBreath, and the 0 byte after it clears isTrainingDaysUpdate.
    bytes.Enumeration(999, "Core.CountDown", 701, 4);
    bytes.U8(0).U8(1);
    bytes.Null();
    bytes.ObjectString(2, GUID);
    bytes.End();

    auto decoded = User::Decode(bytes.data);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    User expected = Registered();
    // A null string has to leave the name without a value, not turn it into "".
    expected.name.reset();
    expected.isTrainingDaysUpdate = false;
    expected.countDown = Core::CountDown::PushUpBreath;
    EXPECT_EQ(*decoded, expected);
}

TEST(UserTest, ReadsMembersByNameSkippingUnknownOnes)
{
    // A later or earlier version of the class: members reordered, three members it does not know
    // (a Double, a DateTime and a nested object), and isTip and trainingDay missing.
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara");
    bytes.ClassInfo(5, 1, USER_CLASS,
        { "fileName", "score", "countDown", "name", "created", "experience", "extra", "lastSession" });
    // Eight entries, one for each name above. The details after them skip fileName and name,
    // because strings need none.
    bytes.Raw({ 1, 0, 4, 1, 0, 0, 4, 0 });
    bytes.U8(6).Str("Core.CountDown").I32(2).U8(13).U8(8).Str("Kelvara.Extra").I32(2).U8(9);
    bytes.I32(2);
    bytes.ObjectString(3, GUID);
    bytes.F64(0.125);
    bytes.Enumeration(4, "Core.CountDown", 2, 1);
    bytes.ObjectString(5, "Борис");
    bytes.I64(0x48D9A4D5E0000000);
    bytes.I32(9);
    // The nested object sits inline with its own class description and two values. Both must be
    // consumed although they are dropped, or lastSession would not be read as 77.
    bytes.ClassInfo(5, 6, "Kelvara.Extra", { "note", "weight" }).Raw({ 1, 0, 11 }).I32(2);
    bytes.ObjectString(7, "skipped").F32(1.0f);
    bytes.I64(77);
    bytes.End();

    auto decoded = User::Decode(bytes.data);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_EQ(decoded->fileName, GUID);
    EXPECT_EQ(decoded->countDown, Core::CountDown::ControlPause);
    EXPECT_EQ(decoded->name, "Борис");
    EXPECT_EQ(decoded->experience, 9);
    EXPECT_EQ(decoded->lastSession, 77);
    // Members absent from the stream keep the defaults of a new User.
    EXPECT_EQ(decoded->trainingDay, 1);
    EXPECT_FALSE(decoded->isTip);
}

TEST(UserTest, RefusesMembersOfTheWrongType)
{
    struct Case {
        const char* what;
        std::uint8_t binaryType;
        std::vector<std::uint8_t> typeInfo;
        std::vector<std::uint8_t> value;
    };
    // Reuses the builder to get the bytes of a complete string record, which serves as the value
    // in the last case.
    NrbfBytes stringObject;
    stringObject.ObjectString(3, "7");
    // Each value fits the type its own case declares, so what is wrong is the clash with the type
    // of experience.
    const Case cases[] = {
        { "experience as Single", 0, { 11 }, { 0, 0, 0x80, 0x3F } },
        { "experience as Int64", 0, { 9 }, { 1, 0, 0, 0, 0, 0, 0, 0 } },
        { "experience as string", 1, {}, stringObject.data },
    };
    for (const auto& c : cases) {
        NrbfBytes bytes;
        bytes.Header().Library(2, "Kelvara").ClassInfo(5, 1, USER_CLASS, { "experience" }).U8(c.binaryType);
        // Appended as raw bytes because the length varies; the string case adds nothing.
        bytes.data.insert(bytes.data.end(), c.typeInfo.begin(), c.typeInfo.end());
        bytes.I32(2);
        bytes.data.insert(bytes.data.end(), c.value.begin(), c.value.end());
        bytes.End();
        EXPECT_FALSE(User::Decode(bytes.data)) << c.what;
    }

    NrbfBytes wrongEnum;
    wrongEnum.Header().Library(2, "Kelvara").ClassInfo(5, 1, USER_CLASS, { "countDown" });
    // Value 1 would be valid for countDown, as ControlPause, so the refusal must come from the
    // enumeration's class name.
    wrongEnum.U8(4).Str("Core.SectorType").I32(2).I32(2).Enumeration(3, "Core.SectorType", 2, 1).End();
    EXPECT_FALSE(User::Decode(wrongEnum.data));
}

}
}
