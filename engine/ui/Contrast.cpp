/*
 * Turns sRGB colours into luminances and compares them, to check or pick a text colour for a
 * background. Luminance ignores alpha, so a translucent colour has to go through Blend before
 * Ratio means anything.
 */
#include "engine/ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace Engine {

namespace {

float Linear(float channel)
{
    float c = std::clamp(channel, 0.0f, 1.0f);
    // The sRGB curve is a straight line near black and a power above it: 0.5 becomes about 0.214.
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}

float Contrast::Luminance(Color color) { return 0.2126f * Linear(color.r) + 0.7152f * Linear(color.g) + 0.0722f * Linear(color.b); }

float Contrast::Ratio(Color a, Color b)
{
    float la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color Contrast::Blend(Color over, Color under)
{
    float alpha = std::clamp(over.a, 0.0f, 1.0f);
    auto mix = [alpha](float top, float bottom) { return top * alpha + bottom * (1 - alpha); };
    return { mix(over.r, under.r), mix(over.g, under.g), mix(over.b, under.b), 1.0f };
}

Color Contrast::ReadableOn(Color background)
{
    constexpr Color BLACK { 0, 0, 0, 1 };
    constexpr Color WHITE { 1, 1, 1, 1 };
    // A tie goes to black. On mid grey (0.5) black reaches about 5.3 and white about 4.0, so black
    // wins.
    return Ratio(BLACK, background) >= Ratio(WHITE, background) ? BLACK : WHITE;
}

}
