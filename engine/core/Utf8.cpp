/*
 * Converts between UTF-8 text and code points, and builds case mapping and length counting on top
 * of that. Decode lets First judge each sequence, and everything else that takes a text goes
 * through Decode, so a malformed byte is mapped and counted as U+FFFD. The only shared state is
 * the locale behind CaseLocale, made on first use.
 */
#include "engine/core/Utf8.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace Engine::Utf8 {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// One C.UTF-8 locale for case mapping, so that the user's locale settings cannot change it.
locale_t CaseLocale()
{
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

// Maps one code point at a time, so the result may differ in byte length from the text: a
// malformed byte comes back as the three bytes of U+FFFD. Without a C.UTF-8 locale the letters
// keep their case.
template<typename Map>
std::string MapCase(std::string_view text, Map map)
{
    std::string mapped;
    mapped.reserve(text.size());
    for (char32_t c : Decode(text))
        mapped += Encode(CaseLocale() ? char32_t(map(wint_t(c), CaseLocale())) : c);
    return mapped;
}

}

std::vector<char32_t> Decode(std::string_view text)
{
    std::vector<char32_t> points;
    points.reserve(text.size());
    while (!text.empty()) {
        Sequence sequence = First(text);
        // A malformed byte stands for itself alone; the next one may start a good sequence.
        points.push_back(sequence.length ? sequence.codePoint : REPLACEMENT);
        text.remove_prefix(sequence.length ? sequence.length : 1);
    }
    return points;
}

std::string Encode(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        // The lead byte holds the top bits and each later byte six more: U+20AC becomes E2 82 AC.
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    return out;
}

std::string Encode(const std::vector<char32_t>& codePoints)
{
    std::string out;
    for (char32_t c : codePoints)
        out += Encode(c);
    return out;
}

std::string ToUpper(std::string_view text)
{
    return MapCase(text, [](wint_t c, locale_t l) { return towupper_l(c, l); });
}

std::string ToLower(std::string_view text)
{
    return MapCase(text, [](wint_t c, locale_t l) { return towlower_l(c, l); });
}

std::size_t Utf16Length(std::string_view text)
{
    std::size_t units = 0;
    for (char32_t c : Decode(text))
        units += c >= 0x10000 ? 2 : 1;
    return units;
}

}
