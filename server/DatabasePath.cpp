/*
 * Turns slash-separated text into a list of keys and back. FromUrlPath and FromRelative share
 * SplitPath and differ only in how a segment is decoded; KeyError then checks each decoded key.
 * Child and Append return new paths and leave the original unchanged; Child takes its key as
 * given, so a key from outside should go through KeyError first.
 */
#include "server/DatabasePath.h"

#include "server/PercentDecoding.h"

#include <cstdint>

namespace Server {

namespace {

Engine::Result<std::string> PercentDecodePath(std::string_view text)
{
    auto decoded = PercentDecode(text);
    if (!decoded)
        return Engine::MakeError("Invalid path: malformed percent-encoding");
    return *decoded;
}

// Splits before decoding, so an encoded slash stays inside its segment and KeyError refuses it:
// "a%2Fb" is an error, not two keys.
template<typename Decode>
Engine::Result<std::vector<std::string>> SplitPath(std::string_view text, Decode decode)
{
    std::vector<std::string> keys;
    size_t start = 0;
    // The last segment moves start to size() + 1, which ends the loop. For "a/b" start runs 0, 2,
    // 4.
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view segment = text.substr(start, end - start);
        // Empty segments are skipped: "/a//b/" gives a and b, and "" or "/" gives the root, with
        // no keys.
        if (!segment.empty()) {
            std::string key = KELVARA_TRY(decode(segment));
            std::string error = DatabasePath::KeyError(key);
            if (!error.empty())
                return Engine::MakeError("Invalid path: " + error);
            keys.push_back(std::move(key));
            // Checked after the push, so exactly MAX_DEPTH keys pass and the next one stops the
            // split.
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
    // Relative text is taken literally: "%41" stays three characters.
    auto keys = KELVARA_TRY(SplitPath(text, [](std::string_view segment) -> Engine::Result<std::string> {
        return std::string(segment);
    }));
    return DatabasePath(std::move(keys));
}

// An empty result means that the key is accepted. The length limit counts bytes, so "ё" uses two.
std::string DatabasePath::KeyError(std::string_view key)
{
    if (key.empty())
        return "a key is empty";
    if (key.size() > MAX_KEY_BYTES)
        return "a key is longer than 768 bytes";
    // With a signed char, the bytes of non-ASCII letters would be negative and be refused as
    // control characters.
    for (unsigned char c : key) {
        if (c < 32 || c == 127)
            return "a key contains a control character";
        if (c == '.' || c == '$' || c == '#' || c == '[' || c == ']' || c == '/')
            return "a key contains one of . $ # [ ] /";
    }
    if (!IsValidUtf8(key))
        return "a key is not valid UTF-8";
    return { };
}

DatabasePath DatabasePath::Child(std::string key) const
{
    auto childKeys = keys;
    childKeys.push_back(std::move(key));
    return DatabasePath(std::move(childKeys));
}

DatabasePath DatabasePath::Append(const DatabasePath& relative) const
{
    auto joined = keys;
    joined.insert(joined.end(), relative.keys.begin(), relative.keys.end());
    return DatabasePath(std::move(joined));
}

// Compares whole keys, so a/b contains itself and a/b/c but not a/bc, and the root contains every
// path.
bool DatabasePath::Contains(const DatabasePath& other) const
{
    if (other.keys.size() < keys.size())
        return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != other.keys[i])
            return false;
    }
    return true;
}

// Keys are joined without escaping. Checked keys hold no '/', so the result splits back into the
// same list; the root gives "".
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

bool IsValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length;
        uint32_t codePoint;
        // The lead byte gives the sequence length and the top bits of the code point. A stray
        // continuation byte matches none of these forms.
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            codePoint = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            codePoint = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        if (i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: for "ё" (D1 91), 0x11 becomes 0x451.
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // Indexed by length: the smallest code point that needs that many bytes. C0 AF decodes to
        // 0x2F, below 0x80, so this overlong '/' is refused, as are surrogates.
        static constexpr uint32_t SMALLEST[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (codePoint < SMALLEST[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

}
