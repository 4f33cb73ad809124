/*
 * Checks the writer on its own, without reading anything back. One test compares its output byte
 * for byte with a stream built by hand; the other hands it objects whose values do not match their
 * declared types or have no faithful stored form, and expects an error for each.
 */
#include "engine/nrbf/Writer.h"
#include "tests/engine/nrbf/NrbfBytes.h"

#include <gtest/gtest.h>

namespace Nrbf {
namespace {

using NrbfTest::NrbfBytes;

TEST(WriterTest, ClassWithoutLibraryIsWrittenAsSystemClass)
{
    // The library name stays empty, which selects record type 4: no library record precedes the
    // class and no library id follows its types.
    auto info = std::make_shared<ClassInfo>();
    info->name = "System.Version";
    info->memberNames = { "_Major" };
    info->memberTypes = { MemberType::Primitive(PrimitiveType::Int32) };
    auto bytes = Writer::Write(Object { info, { std::int32_t(7) } });
    ASSERT_TRUE(bytes) << bytes.GetError().message;

    NrbfBytes expected;
    expected.Header().ClassInfo(4, 1, "System.Version", { "_Major" }).Raw({ 0x00, 0x08 }).I32(7).End();
    EXPECT_EQ(*bytes, expected.data);
}

TEST(WriterTest, RefusesValuesItCannotWriteFaithfully)
{
    // Builds a class with a single member, so each case is decided by its type and value alone.
    auto classOf = [](MemberType type) {
        auto info = std::make_shared<ClassInfo>();
        info->name = "Kelvara.Probe";
        info->libraryName = "Kelvara";
        info->memberNames = { "member" };
        info->memberTypes = { std::move(type) };
        return info;
    };
    struct Case {
        const char* what;
        MemberType type;
        Value value;
    };
    // In the bad string, C3 announces a continuation byte that 28 is not. D800 is half of a
    // surrogate pair and has no UTF-8 form. The array member is refused for its type, although its
    // value is null.
    const Case cases[] = {
        { "Int32 member holding a Boolean", MemberType::Primitive(PrimitiveType::Int32), true },
        { "String member holding an Int32", MemberType::String(), std::int32_t(1) },
        { "string that is not UTF-8", MemberType::String(), std::string("\xC3\x28") },
        { "lone surrogate character", MemberType::Primitive(PrimitiveType::Char), Char { 0xD800 } },
        { "reference", MemberType::Object(), Reference { 3 } },
        { "class of another name", MemberType::Class("Core.CountDown", "Kelvara"),
            Object::Enumeration("Core.SectorType", "Kelvara", 1) },
        { "array member", MemberType { BinaryType::StringArray, {}, {}, {} }, Null {} },
    };
    for (const auto& c : cases) {
        auto bytes = Writer::Write(Object { classOf(c.type), { c.value } });
        EXPECT_FALSE(bytes) << c.what;
    }

    // One declared member but no value.
    auto wrongCount = Writer::Write(Object { classOf(MemberType::String()), {} });
    EXPECT_FALSE(wrongCount);
}

}
}
