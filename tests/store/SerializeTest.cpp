#include "app/store/Serialize.h"

#include <gtest/gtest.h>

namespace Controller::Save {
namespace {

TEST(SerializeTest, PlainFileNamesStayInsideTheirFolder)
{
    for (std::string_view name : { "12", "6b1d3e8a-52f0-4c7e-9a3b-0d4e5f6a7b8c", "notes.txt", "...", "имя" })
        EXPECT_TRUE(Serialize::IsPlainFileName(name)) << name;
    for (std::string_view name : { "", ".", "..", "../12", "a/b", "/etc", "a\\b", std::string_view("a\0b", 3), "tab\t" })
        EXPECT_FALSE(Serialize::IsPlainFileName(name)) << name;
}

TEST(SerializeTest, AStoredFileNameMayBeMissing)
{
    EXPECT_TRUE(Serialize::CheckStoredFileName(""));
    EXPECT_TRUE(Serialize::CheckStoredFileName("12"));
    EXPECT_FALSE(Serialize::CheckStoredFileName(".."));
}

}
}
