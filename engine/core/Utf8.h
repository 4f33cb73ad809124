#pragma once

#include "engine/core/Utf8Sequence.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Engine::Utf8 {

// The code points of a UTF-8 text; a byte that starts no well-formed sequence (see Sequence) reads
// as U+FFFD, so nothing is dropped.
std::vector<char32_t> Decode(std::string_view text);
std::string Encode(char32_t codePoint);
std::string Encode(const std::vector<char32_t>& codePoints);

// Upper- and lower-case forms by Unicode's simple case mapping (Latin and Cyrillic included),
// independent of the process locale.
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);

// The length in UTF-16 code units, the unit that name length limits count in.
std::size_t Utf16Length(std::string_view text);

}
