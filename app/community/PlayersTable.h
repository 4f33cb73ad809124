#pragma once

#include "app/community/UserData.h"
#include "engine/core/Result.h"

#include <string_view>
#include <vector>

// The players table as the database answers it: a JSON object with one member per player, keyed by
// the player's key. It is read in one streaming pass, so a table of thousands of players is never
// held as one JSON object.
class PlayersTable {
public:
    // The table's text as records ordered by training time, most first; equal times keep the
    // order of the answer, and a repeated member counts once, at its first place, with its last
    // value. The null of an empty table is no players.
    static Engine::Result<std::vector<UserData>> Parse(std::string_view text);
};
