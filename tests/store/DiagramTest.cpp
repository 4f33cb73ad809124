/*
 * Checks that a Diagram comes back equal after Encode and Decode, and that a hand-built stream
 * with a null name still decodes. The round trips start from Make, which gives every record the
 * same file name, so only date, value and name vary. A failed decode prints its error message.
 */
#include "app/store/Diagram.h"
#include "tests/engine/nrbf/NrbfBytes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace Controller::Save {
namespace {

using NrbfTest::NrbfBytes;

Diagram Make(std::int64_t date, float value, std::string name)
{
    Diagram diagram("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    diagram.date = date;
    diagram.value = value;
    diagram.name = std::move(name);
    return diagram;
}

TEST(DiagramTest, RoundTripsEveryStoredField)
{
    // The values sit at edges of Int64 and float, with text outside ASCII. The 1000-byte name
    // needs a two-byte length prefix, E8 07, since 1000 = 7 * 128 + 104.
    const Diagram cases[] = {
        Make(638412345678901234, 42.5f, "Good"),
        Make(0, 0.0f, ""),
        Make(-1, -3.25f, "Смертельно"),
        Make(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<float>::max(), "🫁 ok"),
        Make(1, std::numeric_limits<float>::denorm_min(), std::string(1000, 'n')),
        Make(2, std::numeric_limits<float>::infinity(), "inf"),
    };
    for (const auto& diagram : cases) {
        auto bytes = diagram.Encode();
        ASSERT_TRUE(bytes) << bytes.GetError().message;
        auto decoded = Diagram::Decode(*bytes);
        ASSERT_TRUE(decoded) << decoded.GetError().message;
        EXPECT_EQ(*decoded, diagram) << diagram.name;
    }
}

TEST(DiagramTest, NotANumberSurvivesBitForBit)
{
    Diagram diagram = Make(5, std::numeric_limits<float>::quiet_NaN(), "nan");
    auto bytes = diagram.Encode();
    ASSERT_TRUE(bytes);
    auto decoded = Diagram::Decode(*bytes);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_TRUE(std::isnan(decoded->value));
    // NaN compares unequal even to itself, so the bits are compared; this also catches a changed
    // payload.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded->value), std::bit_cast<std::uint32_t>(diagram.value));
}

TEST(DiagramTest, NullNameReadsAsEmpty)
{
    NrbfBytes bytes;
    bytes.Header().Library(2, "Kelvara");
    bytes.ClassInfo(5, 1, "Controller.Save.SaveDiagramController+Diagram", { "date", "value", "name", "fileName" });
    // Binary types Primitive, Primitive, String, String, then Int64 and Single, library id 2 and
    // the values.
    bytes.Raw({ 0, 0, 1, 1, 9, 11 }).I32(2).I64(10).F32(1.5f).Null().ObjectString(3, "g").End();

    auto decoded = Diagram::Decode(bytes.data);
    ASSERT_TRUE(decoded) << decoded.GetError().message;
    EXPECT_EQ(decoded->name, "");
    EXPECT_EQ(decoded->fileName, "g");
    EXPECT_EQ(decoded->date, 10);
    EXPECT_EQ(decoded->value, 1.5f);
}

}
}
