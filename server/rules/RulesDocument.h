#pragma once

#include "engine/core/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace Server::Rules {

// A rules file read as JSON that remembers where each value starts, so that a rule that does
// not parse is reported at its line and column. The hosted database's rules editor accepts
// // and /* */ comments, and so does this reader. Numbers are kept as their text.
struct RulesDocument {
    enum class Kind { Null,
        Boolean,
        Number,
        String,
        Array,
        Object };

    Kind kind = Kind::Null;
    bool boolean = false;
    // A string's value, or a number's text.
    std::string text;
    // An array's items, or an object's member values in the order of `keys`.
    std::vector<RulesDocument> items;
    std::vector<std::string> keys;
    // Byte offset of the value's first character in the file (for a string, its opening quote).
    size_t offset = 0;

    static constexpr size_t MAX_NESTING = 64;

    // Parses `text`; a failure's message starts with "LINE:COLUMN: ".
    static Engine::Result<RulesDocument> Parse(std::string_view text);
    // "LINE:COLUMN" of a byte offset, both counted from 1.
    static std::string Position(std::string_view text, size_t offset);
};

}
