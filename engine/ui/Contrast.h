#pragma once

#include "engine/scene/Math.h"

namespace Engine {

// Contrast of colours as WCAG 2 defines it, for texts that must stay readable on what is behind
// them: 4.5:1 for body text, 3:1 for large text.
class Contrast {
public:
    static constexpr float BODY = 4.5f;
    static constexpr float LARGE = 3.0f;

    // The relative luminance of an sRGB colour, 0 for black to 1 for white; alpha is ignored.
    static float Luminance(Color color);
    // (lighter + 0.05) / (darker + 0.05), from 1 (the same) to 21 (black on white).
    static float Ratio(Color a, Color b);
    // `over` drawn with its alpha (clamped to 0..1) on the opaque `under`.
    static Color Blend(Color over, Color under);
    // Black or white, whichever stands out more on `background`; on any opaque colour the better
    // of the two reaches at least 4.58:1.
    static Color ReadableOn(Color background);
};

}
