/*
 * Measures, checks, decodes and encodes UTF-8 one sequence at a time, keeping no state between
 * calls. SequenceLength alone decides what is well-formed: IsValidUtf8 walks a text by the lengths
 * it returns, and Decode picks its bit layout by them, so the two agree on what they accept.
 * Append goes the other way and refuses surrogates and values past U+10FFFF.
 */
#include "engine/nrbf/Text.h"

namespace Nrbf {

std::size_t Text::SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    // Bounds for the second byte only, narrowed below for E0, ED, F0 and F4. Later bytes range
    // over 80..BF whatever the lead.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only encode values below U+0080, which take one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // Overlong below U+0800.
        if (lead == 0xED)
            high = 0x9F; // Surrogates U+D800..U+DFFF.
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90; // Overlong below U+10000.
        if (lead == 0xF4)
            high = 0x8F; // Past U+10FFFF.
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of a truncated
    // sequence.
    if (text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

bool Text::IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        std::size_t length = SequenceLength(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

char32_t Text::Decode(std::string_view sequence)
{
    auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (SequenceLength(sequence)) {
    case 1: return byte(0);
    // C3 A9 gives (3 << 6) | 0x29 = U+00E9.
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    case 4: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    // A NUL character also decodes to 0, so only SequenceLength tells it from a malformed start.
    default: return 0;
    }
}

bool Text::Append(std::string& out, char32_t codePoint)
{
    auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
        return false;
    } else if (codePoint < 0x10000) {
        // U+20AC becomes E2 82 AC.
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
