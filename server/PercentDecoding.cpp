/*
 * Turns percent-escaped text back into bytes in one left-to-right pass, giving up on the whole
 * text at the first bad escape.
 */
#include "server/PercentDecoding.h"

namespace Server {

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

std::optional<std::string> PercentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // An escape cut off by the end of the text, such as "%4", counts as malformed.
        int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += char(high * 16 + low);
        // Together with the loop's own step this passes the whole escape, so "%2541" gives "%41".
        i += 2;
    }
    return decoded;
}

}
