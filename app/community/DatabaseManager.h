#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// Where the players table lives: the database's base URL and the table's path below it, and the
// addresses of the table and of one player's record.
class DatabaseManager {
public:
    // The base URL of the database instance ("https://host/"), from the players URL setting.
    static inline std::string data;
    static inline std::string players = "/players";

    // `data`, then every part of `path` joined with nothing between, then ".json", or ".json?"
    // and `query` when the query is not blank.
    static std::string UrlManager(std::string_view query, std::initializer_list<std::string_view> path);

    // The players table: base URL + "/players.json", with `query` when it is not blank.
    static std::string PlayersUrl(std::string_view query = {});
    // One player's record, the key as one percent-encoded path segment.
    static std::string PlayerUrl(std::string_view key);

    // Percent-encodes every byte but the unreserved ASCII ones, so that "/", "?", "#", spaces and
    // non-Latin letters stay inside one path segment and reach the database as the key's text.
    static std::string EncodeSegment(std::string_view key);
};
