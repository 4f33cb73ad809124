#include "server/ReadCache.h"

#include <gtest/gtest.h>

namespace Server {

namespace {

void Keep(ReadCache& cache, const std::string& location, const std::string& view = "compact")
{
    uint64_t ticket = cache.BeginFill(location);
    ASSERT_NE(ticket, 0u) << location;
    cache.EndFill(ticket, view, "answer of " + location, "");
}

bool Kept(ReadCache& cache, const std::string& location, const std::string& view = "compact")
{
    auto found = cache.Find(location, view);
    return found && *found->body == "answer of " + location;
}

}

TEST(ReadCacheTest, AWriteDropsItsLocationItsAncestorsAndItsDescendantsOnly)
{
    struct Case {
        std::string location;
        bool dropped;
    };
    const Case cases[] = {
        { "", true },
        { "players", true },
        { "players/abcd", true },
        { "players/abcd/likes", true },
        { "players/abcd/stats/best", true },
        // Keys that start with the written key are siblings, not descendants.
        { "players/abcde", false },
        { "players/abc", false },
        { "players/abcd0", false },
        { "players/efgh", false },
        { "other", false },
    };
    ReadCache cache;
    for (const auto& entry : cases) {
        Keep(cache, entry.location);
        Keep(cache, entry.location, "pretty");
    }
    cache.WritesStarting({ "players/abcd" });
    for (const auto& entry : cases) {
        EXPECT_EQ(Kept(cache, entry.location), !entry.dropped) << entry.location;
        EXPECT_EQ(Kept(cache, entry.location, "pretty"), !entry.dropped) << entry.location;
    }
    cache.WritesFinished({ "players/abcd" });

    // A write to the root changes everything.
    cache.WritesStarting({ "" });
    EXPECT_EQ(cache.AnswerCount(), 0u);
}

TEST(ReadCacheTest, AnswersReadAroundAWriteAreNotKept)
{
    ReadCache cache;
    // Announced before the write began: the read may have seen the old value.
    uint64_t before = cache.BeginFill("players");
    cache.WritesStarting({ "players/abcd" });
    // Announced while the write is under way.
    EXPECT_EQ(cache.BeginFill("players/abcd/likes"), 0u);
    uint64_t unrelated = cache.BeginFill("players/efgh");
    ASSERT_NE(unrelated, 0u);
    cache.EndFill(before, "compact", "old", "");
    cache.WritesFinished({ "players/abcd" });
    cache.EndFill(unrelated, "compact", "answer of players/efgh", "");
    EXPECT_FALSE(cache.Find("players", "compact"));
    EXPECT_TRUE(Kept(cache, "players/efgh"));
    // Once the write is committed, reads are kept again.
    Keep(cache, "players");
    EXPECT_TRUE(Kept(cache, "players"));
}

TEST(ReadCacheTest, TheLeastRecentlyUsedAnswersGoWhenTheBudgetIsFull)
{
    // Each answer costs its body and some bookkeeping; four fit, a fifth does not.
    ReadCache cache(3000);
    auto keep = [&](const std::string& location, size_t bytes) {
        cache.EndFill(cache.BeginFill(location), "compact", std::string(bytes, 'x'), "");
    };
    for (int i = 0; i < 4; ++i)
        keep("p" + std::to_string(i), 500);
    ASSERT_TRUE(cache.Find("p0", "compact"));
    keep("p4", 500);
    EXPECT_TRUE(cache.Find("p0", "compact"));
    EXPECT_FALSE(cache.Find("p1", "compact"));
    EXPECT_TRUE(cache.Find("p2", "compact"));
    EXPECT_TRUE(cache.Find("p4", "compact"));
    // An answer larger than a quarter of the budget is not kept at all.
    keep("big", 2000);
    EXPECT_FALSE(cache.Find("big", "compact"));
}

}
