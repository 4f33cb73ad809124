/*
 * Registers an image's fields after those inherited from Graphic and keeps its fill amount in
 * range.
 */
#include "engine/ui/Image.h"

#include "engine/scene/Fields.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void Image::Describe(Fields<Image>& f)
{
    f.Inherit<Graphic>()
        .Field("shape", &Image::shape)
        .Field("icon", &Image::icon)
        .Field("fillMethod", &Image::fillMethod)
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Field("cornerRadius", &Image::cornerRadius)
        .Field("ringWidth", &Image::ringWidth);
}

void Image::SetFillAmount(float value)
{
    // NaN is caught first because std::clamp needs values that can be ordered; it counts as empty.
    fillAmount = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

}
