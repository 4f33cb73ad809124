/*
 * Checks which names may be used as a file name without leading out of their folder.
 */
#include "app/store/Serialize.h"

#include <gtest/gtest.h>

namespace Controller::Save {
namespace {

TEST(SerializeTest, PlainFileNamesStayInsideTheirFolder)
{
    for (std::string_view name : { "12", "6b1d3e8a-52f0-4c7e-9a3b-0d4e5f6a7b8c", "notes.txt", "...", "имя" })
        EXPECT_TRUE(Serialize::IsPlainFileName(name)) << name;
    using namespace std::string_view_literals;
    // The sv suffix keeps the embedded NUL: "a\0b" stays three characters long instead of ending
    // as "a".
    for (std::string_view name : { ""sv, "."sv, ".."sv, "../12"sv, "a/b"sv, "/etc"sv, "a\\b"sv, "a\0b"sv, "tab\t"sv })
        EXPECT_FALSE(Serialize::IsPlainFileName(name)) << name;
}

TEST(SerializeTest, AStoredFileNameMayBeMissing)
{
    // Empty passes here, though IsPlainFileName refuses it.
    EXPECT_TRUE(Serialize::CheckStoredFileName(""));
    EXPECT_TRUE(Serialize::CheckStoredFileName("12"));
    EXPECT_FALSE(Serialize::CheckStoredFileName(".."));
}

}
}
