#pragma once

#include <string>

namespace Nrbf {

// UTF-8 for the text of a stream. Strings in the format are UTF-8; anything else in a file is
// damage, and letting it through would only move the failure to whoever shows the text. Reading
// checks with the runtime's decoder (engine/core/Utf8Sequence.h); writing a character goes here.
class Text {
public:
    // Appends `codePoint` as UTF-8; false when it is a surrogate or past U+10FFFF.
    static bool Append(std::string& out, char32_t codePoint);
};

}
