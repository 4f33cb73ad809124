/*
 * Update compares the label and the rectangle with what the last Fit recorded and calls Fit only
 * on a difference, so an unchanged label costs no measuring. Padding and minHeight are not
 * compared; call Fit after changing them.
 */
#include "engine/ui/TextHeightFitter.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasure.h"

#include <algorithm>

namespace Engine {

void TextHeightFitter::Describe(Fields<TextHeightFitter>& f)
{
    f.Field("padding", &TextHeightFitter::padding).Field("minHeight", &TextHeightFitter::minHeight).Operation("Fit", &TextHeightFitter::Fit);
}

void TextHeightFitter::Update()
{
    auto* text = GetComponent<Text>();
    if (!text)
        return;
    RectTransform& rect = Object().transform;
    // The recorded sizes start at -1, which no ordinary label has, so the first update fits.
    if (text->text == fittedText && text->fontSize == fittedFontSize && rect.Size().x == fittedWidth
        && TextMeasure::Generation() == fittedGeneration)
        return;
    Fit();
}

void TextHeightFitter::Fit()
{
    auto* text = GetComponent<Text>();
    if (!text)
        return;
    RectTransform& rect = Object().transform;
    float width = rect.Size().x;
    float height = std::max(minHeight, TextMeasure::Height(*text, width) + padding);
    // The top edge (the top anchor and offset) stays; the bottom offset takes the difference.
    rect.offsetMax.y += height - rect.Size().y;
    // Recorded only after a real measurement; without a label, Fit leaves them untouched.
    fittedText = text->text;
    fittedFontSize = text->fontSize;
    fittedWidth = width;
    fittedGeneration = TextMeasure::Generation();
}

}
