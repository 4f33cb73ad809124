#include "app/community/NetworkController.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Names(const std::string& text)
{
    auto records = NetworkController::ParseTable(text);
    EXPECT_TRUE(records) << records.GetError().message;
    std::vector<std::string> names;
    for (auto& record : *records)
        names.push_back(record.name);
    return names;
}

TEST(NetworkControllerTest, TheTableIsOrderedByTimeAndEqualTimesKeepTheAnswersOrder)
{
    EXPECT_EQ(Names(R"({"a":{"name":"a","time":10},"b":{"name":"b","time":30},"c":{"name":"c","time":20}})"),
        (std::vector<std::string> { "b", "c", "a" }));
    EXPECT_EQ(Names(R"({"zed":{"name":"zed","time":5},"amy":{"name":"amy","time":5},"bob":{"name":"bob","time":9},"kim":{"name":"kim","time":5}})"),
        (std::vector<std::string> { "bob", "zed", "amy", "kim" }));
    EXPECT_EQ(Names(R"({"x":{"name":"x","time":1,"inner":{"deep":{"name":"no"}}},"y":{"name":"y","time":1}})"),
        (std::vector<std::string> { "x", "y" }));
    EXPECT_EQ(Names(R"( { "q\"x,{" : {"name":"q\"x","time":1}, "\u0436" : {"name":"ж","time":1}, "a":{"name":"a","time":1} } )"),
        (std::vector<std::string> { "q\"x", "ж", "a" }));
}

TEST(NetworkControllerTest, MissingMembersReadAsZeroAndUnreadableTablesFail)
{
    auto records = NetworkController::ParseTable(R"({"amy":{"name":"amy","guid":"g","time":3}})");
    ASSERT_TRUE(records);
    EXPECT_EQ((*records)[0].likes, 0);
    for (const char* text : { "null", "[]", "5", "{\"a\":{\"name\":5}}", "{\"a\":", "" })
        EXPECT_FALSE(NetworkController::ParseTable(text)) << text;
}

}
