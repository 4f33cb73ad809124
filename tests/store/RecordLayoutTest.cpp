#include "app/store/Diagram.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "tests/engine/nrbf/NrbfBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Controller::Save {
namespace {

using NrbfTest::NrbfBytes;

constexpr std::string_view LIBRARY = "Kelvara, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

std::vector<std::uint8_t> Text(std::string_view text)
{
    return { text.begin(), text.end() };
}

std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(RecordLayoutTest, TrainingOfLevelTwelveIsWrittenByteForByte)
{
    Training training("12");
    training.level = 12;

    // clang-format off
    std::vector<std::uint8_t> expected = Concat({
        // SerializationHeaderRecord: type 0, root id 1, header id -1, major version 1, minor version 0.
        { 0x00, 0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 },
        // BinaryLibrary: type 12, library id 2, name of 62 bytes.
        { 0x0C, 0x02, 0x00, 0x00, 0x00, 0x3E }, Text(LIBRARY),
        // ClassWithMembersAndTypes: type 5, object id 1, class name of 47 bytes.
        { 0x05, 0x01, 0x00, 0x00, 0x00, 0x2F }, Text("Controller.Save.SaveTrainingController+Training"),
        // Member count 5, then the member names.
        { 0x05, 0x00, 0x00, 0x00 },
        { 0x05 }, Text("level"),
        { 0x06 }, Text("isOpen"),
        { 0x0A }, Text("isSelected"),
        { 0x09 }, Text("isReached"),
        { 0x08 }, Text("fileName"),
        // Binary types: Primitive, Primitive, Primitive, Primitive, String.
        { 0x00, 0x00, 0x00, 0x00, 0x01 },
        // Primitive types of the four primitives: Int32, Boolean, Boolean, Boolean.
        { 0x08, 0x01, 0x01, 0x01 },
        // Library id 2.
        { 0x02, 0x00, 0x00, 0x00 },
        // Values: level 12, isOpen, isSelected and isReached false.
        { 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 },
        // fileName as BinaryObjectString: type 6, object id 3, "12".
        { 0x06, 0x03, 0x00, 0x00, 0x00, 0x02 }, Text("12"),
        // MessageEnd.
        { 0x0B },
    });
    // clang-format on

    auto bytes = training.Encode();
    ASSERT_TRUE(bytes) << bytes.GetError().message;
    EXPECT_EQ(*bytes, expected);
}

TEST(RecordLayoutTest, UserIsWrittenWithNestedEnumerationAndNullName)
{
    User user("0f8fad5b-d9cb-469f-a165-70867728950e");
    user.lastSession = 638400000000000000;
    user.isLevelUpdate = true;
    user.installDay = 638300000000000000;
    user.amountTrainingTime = 90.5f;
    user.trainingDay = 3;
    user.experience = 14;
    user.trainingCount = 2;
    user.countDown = Core::CountDown::PhaseBreath;
    user.isTip = true;

    NrbfBytes expected;
    expected.Header().Library(2, LIBRARY);
    expected.ClassInfo(5, 1, "Controller.Save.SaveUserController+User",
        { "lastSession", "isLevelUpdate", "installDay", "amountTrainingTime", "trainingDay", "experience",
            "trainingCount", "countDown", "isTrainingDaysUpdate", "isTip", "name", "fileName" });
    // Primitive x7, Class, Primitive x2, String x2.
    expected.Raw({ 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 1, 1 });
    // Int64, Boolean, Int64, Single, Int32 x3, then ClassTypeInfo, then Boolean x2.
    expected.Raw({ 9, 1, 9, 11, 8, 8, 8 }).Str("Core.CountDown").I32(2).Raw({ 1, 1 });
    expected.I32(2);
    expected.I64(638400000000000000).U8(1).I64(638300000000000000).F32(90.5f).I32(3).I32(14).I32(2);
    expected.Enumeration(3, "Core.CountDown", 2, 5);
    expected.U8(0).U8(1);
    expected.Null();
    expected.ObjectString(4, "0f8fad5b-d9cb-469f-a165-70867728950e");
    expected.End();

    auto bytes = user.Encode();
    ASSERT_TRUE(bytes) << bytes.GetError().message;
    EXPECT_EQ(*bytes, expected.data);
}

TEST(RecordLayoutTest, DiagramIsWrittenByteForByte)
{
    Diagram diagram("9b2f4c1e-7a3d-4e8b-b6a1-2c5d8e9f0a1b");
    diagram.date = 638412345678901234;
    diagram.value = 42.25f;
    diagram.name = "Хорошо";

    NrbfBytes expected;
    expected.Header().Library(2, LIBRARY);
    expected.ClassInfo(5, 1, "Controller.Save.SaveDiagramController+Diagram", { "date", "value", "name", "fileName" });
    expected.Raw({ 0, 0, 1, 1 }).Raw({ 9, 11 }).I32(2);
    expected.I64(638412345678901234).F32(42.25f);
    expected.ObjectString(3, "Хорошо").ObjectString(4, "9b2f4c1e-7a3d-4e8b-b6a1-2c5d8e9f0a1b");
    expected.End();

    auto bytes = diagram.Encode();
    ASSERT_TRUE(bytes) << bytes.GetError().message;
    EXPECT_EQ(*bytes, expected.data);
}

TEST(RecordLayoutTest, LongStringsTakeAMultiByteLengthPrefix)
{
    Diagram diagram("d");
    diagram.name = std::string(300, 'x');
    auto bytes = diagram.Encode();
    ASSERT_TRUE(bytes) << bytes.GetError().message;

    // 300 = 0b10_0101100: low group 0x2C with the continuation bit, then 0x02.
    std::vector<std::uint8_t> prefix = { 0x06, 0x03, 0x00, 0x00, 0x00, 0xAC, 0x02, 'x' };
    auto found = std::search(bytes->begin(), bytes->end(), prefix.begin(), prefix.end());
    EXPECT_NE(found, bytes->end());
    auto decoded = Diagram::Decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_EQ(decoded->name, diagram.name);
}

}
}
