/*
 * Maps one sample struct to and from the NRBF object model and checks the class description, the
 * member values, a round trip through Writer and Reader, and how reading treats incomplete or
 * mismatched streams. Every test goes through ProbeMap, whose order of calls fixes the order of
 * the members. Streams that the map itself would not write are put together with NrbfBytes.
 */
#include "engine/nrbf/ClassMap.h"
#include "engine/nrbf/Reader.h"
#include "engine/nrbf/Writer.h"
#include "tests/engine/nrbf/NrbfBytes.h"

#include <gtest/gtest.h>

namespace Nrbf {
namespace {

using NrbfTest::NrbfBytes;

// The gap between 0 and 7 shows that the underlying value is stored, not the position of the
// enumerator.
enum class Shade : std::int32_t { Light = 0,
    Dark = 7 };

struct Tagged {
    std::string tag = "t";
    bool operator==(const Tagged&) const = default;
};

// One field for each kind of member the map is given, plus an inherited one. `label` can be null
// in a stream, while `note` is a plain string.
struct Probe : Tagged {
    std::int32_t count = 0;
    bool flag = false;
    std::int64_t ticks = 0;
    float ratio = 0.0f;
    Shade shade = Shade::Light;
    std::optional<std::string> label;
    std::string note;
    bool operator==(const Probe&) const = default;
};

// Both maps are static, so they are built once and the returned reference stays valid. The base
// map has no class name, as its members are folded into the derived class.
const ClassMap<Probe>& ProbeMap()
{
    static const auto tagged = ClassMap<Tagged>().String("tag", &Tagged::tag);
    static const auto map = ClassMap<Probe>("Lab.Probe", "Lab")
                                .Int32("count", &Probe::count)
                                .Boolean("flag", &Probe::flag)
                                .Int64("ticks", &Probe::ticks)
                                .Single("ratio", &Probe::ratio)
                                .Enumeration("shade", "Lab.Shade", &Probe::shade)
                                .String("label", &Probe::label)
                                .String("note", &Probe::note)
                                .Inherit(tagged);
    return map;
}

TEST(ClassMapTest, DescribesTheMembersInOrderWithInheritedOnesLast)
{
    using P = PrimitiveType;
    auto info = ProbeMap().Info();
    EXPECT_EQ(info->name, "Lab.Probe");
    EXPECT_EQ(info->libraryName, "Lab");
    EXPECT_EQ(info->memberNames,
        (std::vector<std::string> { "count", "flag", "ticks", "ratio", "shade", "label", "note", "tag" }));
    // The enumeration is described as a class of its own, in the library given for the map.
    EXPECT_EQ(info->memberTypes,
        (std::vector<MemberType> { MemberType::Primitive(P::Int32), MemberType::Primitive(P::Boolean),
            MemberType::Primitive(P::Int64), MemberType::Primitive(P::Single), MemberType::Class("Lab.Shade", "Lab"),
            MemberType::String(), MemberType::String(), MemberType::String() }));

    Probe probe;
    probe.count = -3;
    probe.shade = Shade::Dark;
    probe.note = "n";
    Object object = ProbeMap().ToObject(probe);
    // Seven own members plus the inherited one. The indexes below follow the order in ProbeMap: 4
    // is the shade, 7 the tag.
    ASSERT_EQ(object.values.size(), 8u);
    EXPECT_EQ(object.values[0], Value(std::int32_t(-3)));
    EXPECT_EQ(object.values[5], Value(Null {})) << "an absent optional string is null";
    EXPECT_EQ(object.values[6], Value(std::string("n")));
    EXPECT_EQ(object.values[7], Value(std::string("t")));
    // An enumeration becomes a nested object with a single value, here 7 for Dark.
    auto shade = std::get<std::shared_ptr<const Object>>(object.values[4]);
    EXPECT_EQ(shade->ClassName(), "Lab.Shade");
    EXPECT_EQ(shade->values, std::vector<Value> { std::int32_t(7) });
}

TEST(ClassMapTest, WhatItWritesReadsBackIntoEqualFields)
{
    // Once with a null label and once with text outside ASCII, which takes more than one byte per
    // letter in UTF-8.
    for (std::optional<std::string> label : { std::optional<std::string>(), std::optional<std::string>("Вера") }) {
        Probe probe;
        probe.tag = "id-1";
        // The largest 32-bit value; the ticks below need 64 bits, and 90.5 is exact in a float, so
        // plain equality works.
        probe.count = 2147483647;
        probe.flag = true;
        probe.ticks = -638400000000000000;
        probe.ratio = 90.5f;
        probe.shade = Shade::Dark;
        probe.label = label;
        probe.note = "";

        auto bytes = Writer::Write(ProbeMap().ToObject(probe));
        ASSERT_TRUE(bytes) << bytes.GetError().message;
        auto document = Reader::Read(*bytes);
        ASSERT_TRUE(document) << document.GetError().message;
        Probe read;
        // Set beforehand, so that the pass without a label shows that a null in the stream clears
        // the field instead of leaving it.
        read.label = "stale";
        auto filled = ProbeMap().Read(*document, read);
        ASSERT_TRUE(filled) << filled.GetError().message;
        EXPECT_EQ(read, probe);
    }
}

TEST(ClassMapTest, ReadKeepsFieldsTheStreamLacksAndRefusesOtherClassesAndTypes)
{
    // Members by name, in another order, one unknown member, "count" and the rest left out.
    NrbfBytes partial;
    // The library is "Other" while the map says "Lab", yet the read succeeds: the class name
    // decides.
    partial.Header().Library(2, "Other").ClassInfo(5, 1, "Lab.Probe", { "extra", "note", "flag" });
    // The values follow the order of the names: "x" for the unknown "extra", which is skipped,
    // "hello" for the note and 1 for the flag.
    partial.Raw({ 1, 1, 0, 1 }).I32(2).ObjectString(3, "x").ObjectString(4, "hello").U8(1).End();
    Probe probe;
    // Not in the stream, so it must still be 5 after the read.
    probe.count = 5;
    auto document = Reader::Read(partial.data);
    ASSERT_TRUE(document) << document.GetError().message;
    ASSERT_TRUE(ProbeMap().Read(*document, probe));
    EXPECT_EQ(probe.count, 5);
    EXPECT_EQ(probe.note, "hello");
    EXPECT_TRUE(probe.flag);

    NrbfBytes otherClass;
    otherClass.Header().Library(2, "Lab").ClassInfo(5, 1, "Lab.Other", { "count" }).Raw({ 0, 8 }).I32(2).I32(1).End();
    auto other = ProbeMap().Read(*Reader::Read(otherClass.data), probe);
    ASSERT_FALSE(other);
    EXPECT_NE(other.GetError().message.find("\"Lab.Other\", not a \"Lab.Probe\""), std::string::npos) << other.GetError().message;

    // Right class and member name, but the count is written as 64 bits where the map expects 32.
    // The read is refused even though the value 1 would fit, and the error names the member.
    NrbfBytes wrongType;
    wrongType.Header().Library(2, "Lab").ClassInfo(5, 1, "Lab.Probe", { "count" }).Raw({ 0, 9 }).I32(2).I64(1).End();
    auto mismatch = ProbeMap().Read(*Reader::Read(wrongType.data), probe);
    ASSERT_FALSE(mismatch);
    EXPECT_NE(mismatch.GetError().message.find("member \"count\""), std::string::npos) << mismatch.GetError().message;
}

}
}
