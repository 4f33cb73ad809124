/*
 * Gives TextMeasure a callback that lays text out and returns its height, and withdraws it on
 * destruction.
 */
#include "engine/render/GlyphTextMeasure.h"

#include "engine/render/FontSet.h"
#include "engine/ui/TextMeasure.h"


namespace Engine {

std::unique_ptr<GlyphTextMeasure> GlyphTextMeasure::Install()
{
    std::unique_ptr<GlyphTextMeasure> measure(new GlyphTextMeasure());
    measure->fonts = std::make_unique<FontSet>();
    FontSet* fonts = measure->fonts.get();
    TextMeasure::InstallLayout([fonts](std::string_view text, const TextLayout::Options& options) {
        return fonts->Layout(text, options).Height();
    });
    return measure;
}

GlyphTextMeasure::~GlyphTextMeasure()
{
    // Goes first, because the callback holds a plain pointer to `fonts`.
    TextMeasure::Remove();
    fonts.reset();
}

}
