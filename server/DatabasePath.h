#pragma once

#include "engine/core/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace Server {

// A location in the database tree: the list of keys from the root. The root has no keys.
// Every key has passed IsValidKey, so a path never holds "/", "." or control characters.
class DatabasePath {
public:
    static constexpr size_t MAX_DEPTH = 32;
    static constexpr size_t MAX_KEY_BYTES = 768;

    DatabasePath() = default;

    // Parses the path part of a request address with its ".json" suffix already removed.
    // Repeated slashes act as one separator; every segment is percent-decoded exactly once and
    // then checked, so "a%2Fb" names the single (invalid) key "a/b", never two levels.
    static Engine::Result<DatabasePath> FromUrlPath(std::string_view rawPath);
    // Parses a relative path written inside a request ("a/b" keys of a multi-path update, the
    // child of an ordered query). Nothing is decoded.
    static Engine::Result<DatabasePath> FromRelative(std::string_view text);

    // Empty when `key` may name a child; otherwise the reason it may not.
    static std::string KeyError(std::string_view key);
    static bool IsValidKey(std::string_view key) { return KeyError(key).empty(); }

    const std::vector<std::string>& Keys() const { return keys; }
    size_t Depth() const { return keys.size(); }
    bool IsRoot() const { return keys.empty(); }

    DatabasePath Child(std::string key) const;
    DatabasePath Append(const DatabasePath& relative) const;
    // True when `other` is this location or lies below it.
    bool Contains(const DatabasePath& other) const;

    // The storage form: keys joined by "/", the root as "".
    std::string Encoded() const;
    // The display form: "/players/abcd", the root as "/".
    std::string ToString() const;

    bool operator==(const DatabasePath& other) const = default;
    auto operator<=>(const DatabasePath& other) const = default;

private:
    explicit DatabasePath(std::vector<std::string> keys)
        : keys(std::move(keys)) { }

    std::vector<std::string> keys;
};

}
