/*
 * Checks how a training record is turned into bytes and back. Some tests encode a record built by
 * Make and decode the result; others decode streams assembled by hand with NrbfBytes, which can
 * hold what Encode would not produce, such as absent members, bad file names or a foreign class.
 * Decode reports a refusal through its result, so tests check that before reading the value or the
 * error.
 */
#include "app/store/Training.h"
#include "tests/engine/nrbf/NrbfBytes.h"

#include <gtest/gtest.h>

#include <limits>

namespace Controller::Save {
namespace {

using NrbfTest::NrbfBytes;

// The file name is the level in decimal, so level 12 gives "12".
Training Make(std::int32_t level, bool isOpen, bool isSelected, bool isReached)
{
    Training training(std::to_string(level));
    training.level = level;
    training.isOpen = isOpen;
    training.isSelected = isSelected;
    training.isReached = isReached;
    return training;
}

TEST(TrainingTest, RoundTripsEveryStoredField)
{
    // Mixes the three flags and takes level to both ends of the 32-bit range, so a swapped flag or
    // a narrowed number shows up as inequality.
    const Training cases[] = {
        Make(12, false, false, false),
        Make(1, true, true, false),
        Make(7, true, false, true),
        Make(20, false, true, true),
        Make(0, true, true, true),
        Make(std::numeric_limits<std::int32_t>::max(), true, false, false),
        Make(std::numeric_limits<std::int32_t>::min(), false, false, true),
    };
    for (const auto& training : cases) {
        auto bytes = training.Encode();
        ASSERT_TRUE(bytes) << bytes.GetError().message;
        auto decoded = Training::Decode(*bytes);
        ASSERT_TRUE(decoded) << decoded.GetError().message;
        EXPECT_EQ(*decoded, training) << "level " << training.level;
    }
}

TEST(TrainingTest, ReloadedRecordHasNoLevelData)
{
    int asset = 0;
    Training training = Make(12, true, true, false);
    // Only a non-null pointer is needed. It really points at an int, so Encode must not read
    // through it.
    training.data = reinterpret_cast<const Model::TrainingData*>(&asset);

    auto bytes = training.Encode();
    ASSERT_TRUE(bytes);
    auto decoded = Training::Decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_EQ(decoded->data, nullptr);
    EXPECT_EQ(decoded->level, 12);
    EXPECT_EQ(decoded->fileName, "12");
}

// Builds a record that declares just level and fileName. Values follow in the declared order:
// level 5, then the given name as string object 3. The 2 before them repeats the library's id.
NrbfBytes TrainingStream(std::string_view fileName)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara");
    bytes.ClassInfo(5, 1, "Controller.Save.SaveTrainingController+Training", { "level", "fileName" });
    bytes.Raw({ 0, 1, 8 }).I32(2).I32(5).ObjectString(3, fileName).End();
    return bytes;
}

TEST(TrainingTest, MissingMembersKeepTheirDefaults)
{
    auto decoded = Training::Decode(TrainingStream("5").data);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_EQ(decoded->level, 5);
    EXPECT_EQ(decoded->fileName, "5");
    EXPECT_FALSE(decoded->isOpen);
    EXPECT_FALSE(decoded->isSelected);
    EXPECT_FALSE(decoded->isReached);
}

TEST(TrainingTest, RefusesAStoredFileNameThatLeavesItsFolder)
{
    for (std::string_view name : { "../5", "..", "a/b", "a\\b", "x\ny" }) {
        // The same stream decodes with the name "5" in the test above, so the name is what gets it
        // refused.
        auto decoded = Training::Decode(TrainingStream(name).data);
        EXPECT_FALSE(decoded) << name;
    }
}

TEST(TrainingTest, RefusesARecordOfAnotherKind)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara");
    bytes.ClassInfo(5, 1, "Controller.Save.SaveDiagramController+Diagram", { "value" });
    bytes.Raw({ 0, 11 }).I32(2).F32(3.0f).End();

    auto decoded = Training::Decode(bytes.data);
    ASSERT_FALSE(decoded);
    // The message has to name the class that was found, not merely report a failure.
    EXPECT_NE(decoded.GetError().message.find("Controller.Save.SaveDiagramController+Diagram"), std::string::npos);
}

}
}
