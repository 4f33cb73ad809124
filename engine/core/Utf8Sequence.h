#pragma once

#include <cstddef>
#include <string_view>

// The one UTF-8 decoder of the tree, for the runtime's texts, the record codec and the players
// server alike. It is header-only so that the codec and the server, which build without the rest
// of the runtime (and their fuzz targets, which compile only the sources they test), share it.
namespace Engine::Utf8 {

// The well-formed UTF-8 sequence at the start of a text.
struct Sequence {
    // The code point; 0 when there is no sequence.
    char32_t codePoint = 0;
    // 1 to 4 bytes; 0 when the text is empty or does not start with a well-formed sequence: a
    // stray or missing continuation byte, an overlong form, a surrogate (U+D800..U+DFFF) or a code
    // point past U+10FFFF.
    std::size_t length = 0;
};

constexpr Sequence First(std::string_view text)
{
    if (text.empty())
        return {};
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    if (lead < 0x80)
        return { lead, 1 };
    // The range of the second byte narrows for the leads whose full range would reach an overlong
    // form, a surrogate or past U+10FFFF; every other continuation byte is 0x80..0xBF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // Overlong below U+0800.
        if (lead == 0xED)
            high = 0x9F; // Surrogates.
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // Overlong below U+10000.
        if (lead == 0xF4)
            high = 0x8F; // Past U+10FFFF.
    } else {
        return {}; // A continuation byte, or a lead of overlong two-byte forms (C0, C1) or past U+10FFFF.
    }
    if (text.size() < length || byte(1) < low || byte(1) > high)
        return {};
    for (std::size_t i = 1; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return {};
        codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    }
    return { codePoint, length };
}

// Whether the whole text is well-formed UTF-8 (see Sequence).
constexpr bool IsValid(std::string_view text)
{
    while (!text.empty()) {
        std::size_t length = First(text).length;
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

}
