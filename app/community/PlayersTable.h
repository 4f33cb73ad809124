#pragma once

#include "app/community/UserData.h"
#include "engine/core/Result.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The players table as the database answers it: a JSON object with one member per player, keyed by
// the player's key. It is read in one streaming pass, so a table of thousands of players is never
// held as one JSON object.
class PlayersTable {
public:
    // A member of the table that is no readable player record, and why.
    struct Skipped {
        std::string key;
        std::string reason;
    };
    struct Contents {
        // Ordered by training time, most first.
        std::vector<UserData> records;
        // In the order of the answer.
        std::vector<Skipped> skipped;
    };

    // The table's text as records ordered by training time, most first; equal times keep the
    // order of the answer, and a repeated member counts once, at its first place, with its last
    // value. A member that is no readable record is skipped (one bad record never hides the
    // others); an answer that is not JSON or not an object fails. The null of an empty table is
    // no players.
    static Engine::Result<Contents> Parse(std::string_view text);

    // One page of the list out of records ordered as Parse orders them: those with at most
    // `atMost` training time (all without it) whose names are not in `shown`, at most `limit`,
    // in the same order. A server that ignored the page's query answered the whole table; this
    // cuts it to what the query asked for.
    static std::vector<UserData> Page(std::vector<UserData> records, std::optional<float> atMost, const std::set<std::string>& shown, std::size_t limit);
};
