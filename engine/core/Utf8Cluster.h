#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// What a reader sees as one character: a code point with the marks, variation selectors, emoji
// modifiers and joined code points that follow it (a simplified grapheme cluster). The text
// layout keeps a cluster in one font, and initials take whole clusters.
namespace Engine::Utf8 {

// Whether `c` belongs to the code point before it: a combining mark, a joiner, a variation
// selector, an emoji skin tone or a tag.
constexpr bool ExtendsCluster(char32_t c)
{
    return (c >= 0x300 && c <= 0x36F) || (c >= 0x483 && c <= 0x489) || (c >= 0x591 && c <= 0x5BD) || (c >= 0x610 && c <= 0x61A)
        || (c >= 0x64B && c <= 0x65F) || c == 0x670 || (c >= 0x6D6 && c <= 0x6ED) || (c >= 0x1AB0 && c <= 0x1AFF)
        || (c >= 0x1DC0 && c <= 0x1DFF) || c == 0x200C || c == 0x200D || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F)
        || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The end of the cluster that starts at `start`: past what extends it, and past the code point
// after each zero-width joiner.
inline std::size_t ClusterEnd(const std::vector<char32_t>& points, std::size_t start)
{
    std::size_t end = start + 1;
    while (end < points.size()) {
        if (points[end] == 0x200D && end + 1 < points.size())
            end += 2;
        else if (ExtendsCluster(points[end]))
            ++end;
        else
            break;
    }
    return std::min(end, points.size());
}

}
