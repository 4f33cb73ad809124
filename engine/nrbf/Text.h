#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Nrbf {

// UTF-8 checks for the text of a stream. Strings in the format are UTF-8; anything else in a file
// is damage, and letting it through would only move the failure to whoever shows the text.
class Text {
public:
    // Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
    static bool IsValidUtf8(std::string_view text);
    // The byte length of the well-formed UTF-8 sequence at the start of `text`, or 0 when there is none.
    static std::size_t SequenceLength(std::string_view text);
    // Decodes the well-formed sequence at the start of `text` (see SequenceLength).
    static char32_t Decode(std::string_view sequence);
    // Appends `codePoint` as UTF-8; false when it is a surrogate or past U+10FFFF.
    static bool Append(std::string& out, char32_t codePoint);
};

}
