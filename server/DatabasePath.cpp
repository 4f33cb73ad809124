/*
 * Turns text into checked key lists and back. Both parsers share SplitPath and differ only in how
 * a segment is decoded; the first bad segment or key ends the parse with an error. Child and
 * Append build new paths from copies, leaving the original unchanged.
 */
#include "server/DatabasePath.h"

#include "engine/core/Utf8Sequence.h"
#include "server/PercentDecoding.h"

namespace Server {

namespace {

Engine::Result<std::string> PercentDecodePath(std::string_view text)
{
    auto decoded = PercentDecode(text);
    if (!decoded)
        return Engine::MakeError("Invalid path: malformed percent-encoding");
    return *decoded;
}

template<typename Decode>
Engine::Result<std::vector<std::string>> SplitPath(std::string_view text, Decode decode)
{
    std::vector<std::string> keys;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view segment = text.substr(start, end - start);
        // Skipping empty segments lets "/players//abcd/" give the two keys "players" and "abcd",
        // and "" or "/" give the root.
        if (!segment.empty()) {
            std::string key = KELVARA_TRY(decode(segment));
            // The check must follow the decoding, since only then do an escaped slash or control
            // character show.
            std::string error = DatabasePath::KeyError(key);
            if (!error.empty())
                return Engine::MakeError("Invalid path: " + error);
            keys.push_back(std::move(key));
            if (keys.size() > DatabasePath::MAX_DEPTH)
                return Engine::MakeError("Invalid path: more than 32 levels deep");
        }
        start = end + 1;
    }
    return keys;
}

}

Engine::Result<DatabasePath> DatabasePath::FromUrlPath(std::string_view rawPath)
{
    auto keys = KELVARA_TRY(SplitPath(rawPath, PercentDecodePath));
    return DatabasePath(std::move(keys));
}

Engine::Result<DatabasePath> DatabasePath::FromRelative(std::string_view text)
{
    auto keys = KELVARA_TRY(SplitPath(text, [](std::string_view segment) -> Engine::Result<std::string> {
        return std::string(segment);
    }));
    return DatabasePath(std::move(keys));
}

std::string DatabasePath::KeyError(std::string_view key)
{
    if (key.empty())
        return "a key is empty";
    // The limit counts bytes, not characters: a key of three-byte characters can have 256 of them.
    if (key.size() > MAX_KEY_BYTES)
        return "a key is longer than 768 bytes";
    // Read as unsigned, because with a signed char the bytes of non-ASCII characters would be
    // negative and count as control characters.
    for (unsigned char c : key) {
        if (c < 32 || c == 127)
            return "a key contains a control character";
        if (c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/')
            return "a key contains one of . $ # [ ] /";
    }
    if (!Engine::Utf8::IsValid(key))
        return "a key is not valid UTF-8";
    return {};
}

// Checks neither the key nor the resulting depth; callers must keep to KeyError's rules and
// MAX_DEPTH themselves.
DatabasePath DatabasePath::Child(std::string key) const
{
    auto childKeys = keys;
    childKeys.push_back(std::move(key));
    return DatabasePath(std::move(childKeys));
}

// The result may be deeper than MAX_DEPTH even when both parts are within it, so the caller checks
// its depth.
DatabasePath DatabasePath::Append(const DatabasePath& relative) const
{
    auto joined = keys;
    joined.insert(joined.end(), relative.keys.begin(), relative.keys.end());
    return DatabasePath(std::move(joined));
}

bool DatabasePath::Contains(const DatabasePath& other) const
{
    if (other.keys.size() < keys.size())
        return false;
    // Whole keys are compared, so "players/ab" does not contain "players/abc", as a comparison of
    // text prefixes would claim. The root has no keys to compare and contains every path.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != other.keys[i])
            return false;
    }
    return true;
}

std::string DatabasePath::Encoded() const
{
    std::string encoded;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            encoded += '/';
        encoded += keys[i];
    }
    return encoded;
}

std::string DatabasePath::ToString() const
{
    return "/" + Encoded();
}

}
