/*
 * Encodes a code point as one to four UTF-8 bytes, choosing the length by range; a refused value
 * leaves the output untouched.
 */
#include "engine/nrbf/Text.h"

namespace Nrbf {

bool Text::Append(std::string& out, char32_t codePoint)
{
    auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        // U+00E9 becomes 0xC3 0xA9: the top bits give 3, the low six 0x29.
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
        return false;
    } else if (codePoint < 0x10000) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint <= 0x10FFFF) {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        return false;
    }
    return true;
}

}
