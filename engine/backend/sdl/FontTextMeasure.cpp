/*
 * Installs a text measurer that runs the same layout as drawing and returns its height. The
 * installed callback borrows the fonts, so it must not outlive this object.
 */
#include "engine/backend/sdl/FontTextMeasure.h"

#include "engine/backend/sdl/FontLibrary.h"
#include "engine/backend/sdl/SdlLibraries.h"
#include "engine/backend/sdl/TextLayout.h"
#include "engine/ui/TextMeasure.h"


namespace Engine::Sdl {

Result<std::unique_ptr<FontTextMeasure>> FontTextMeasure::Install()
{
    auto libraries = KELVARA_TRY(SdlLibraries::Open(0));
    std::unique_ptr<FontTextMeasure> measure(new FontTextMeasure());
    measure->libraries = std::make_unique<SdlLibraries>(std::move(libraries));
    measure->fonts = std::make_unique<FontLibrary>();
    FontLibrary* fonts = measure->fonts.get();
    TextMeasure::InstallLayout([fonts](std::string_view text, const Engine::TextLayout::Options& options) {
        return TextLayout::Build(*fonts, text, options).Height();
    });
    return measure;
}

FontTextMeasure::~FontTextMeasure()
{
    // The order matters: first the callback that points at the fonts, then the fonts, and last the
    // libraries they need in order to close.
    TextMeasure::Remove();
    fonts.reset();
    libraries.reset();
}

}
