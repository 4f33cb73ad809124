#include "engine/automation/ScriptRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using Engine::ScriptRunner;

// A row is found by its name and documented by its usage: a row copied from another and half
// edited would run one step under another's name, or document it wrongly.
TEST(StepTableTest, EveryRowIsWrittenAsItsNameAndRunsItsOwnHandler)
{
    std::set<std::string_view> names;
    // Member pointers compare only for equality.
    std::vector<decltype(ScriptRunner::StepRow::run)> handlers;
    for (const auto& step : ScriptRunner::Steps()) {
        SCOPED_TRACE(std::string(step.name));
        EXPECT_TRUE(names.insert(step.name).second) << "a second row of that name";
        EXPECT_EQ(std::find(handlers.begin(), handlers.end(), step.run), handlers.end()) << "a handler of another row";
        handlers.push_back(step.run);
        EXPECT_TRUE(step.usage == step.name || step.usage.starts_with(std::string(step.name) + " ")) << step.usage;
        EXPECT_FALSE(step.summary.empty());
        EXPECT_NE(step.run, nullptr);
    }
}
