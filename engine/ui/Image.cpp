/*
 * Draws a coloured shape, an icon or both into the frame's draw list, cut to the fill amount where
 * a fill method applies. Draw settles the colour, pivot and covered box, opens a draw item marked
 * with fingerprints of its inputs, and records in the item's sweep how the fill cuts the shape.
 * DrawShape then does the cutting, and an icon goes on top. The sweep and DrawShape's cases
 * describe the same fill, so a change to one fill method concerns both.
 */
#include "engine/ui/Image.h"

#include "engine/render/DrawContext.h"
#include "engine/render/Fingerprint.h"
#include "engine/render/WidgetColors.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Engine {

namespace {

// A rectangle turned by `degrees` clockwise around `centre`, as the box that holds it.
Rect RotatedBounds(const Rect& rect, Vector2 centre, float degrees)
{
    float radians = degrees * std::numbers::pi_v<float> / 180;
    float sine = std::sin(radians), cosine = std::cos(radians);
    // The extremes start inside out, so the first corner replaces them. A 100 by 20 box at the
    // origin turned 90 degrees about (50, 10) gives left 40, top -40, width 20, height 100.
    float left = std::numeric_limits<float>::max(), top = left, right = -left, bottom = -left;
    for (Vector2 corner : { rect.Min(), Vector2 { rect.x + rect.width, rect.y }, Vector2 { rect.x, rect.y + rect.height }, Vector2 { rect.x + rect.width, rect.y + rect.height } }) {
        Vector2 d = corner - centre;
        Vector2 turned { centre.x + d.x * cosine - d.y * sine, centre.y + d.x * sine + d.y * cosine };
        left = std::min(left, turned.x);
        right = std::max(right, turned.x);
        top = std::min(top, turned.y);
        bottom = std::max(bottom, turned.y);
    }
    return { left, top, right - left, bottom - top };
}

// An icon on a filled shape takes the dark or the light ink, whichever stands out.
Rgba InkOn(const Color& background)
{
    float luminance = 0.2126f * background.r + 0.7152f * background.g + 0.0722f * background.b;
    // Green weighs most: yellow (1, 1, 0) comes to about 0.93 and takes the dark ink, blue (0, 0,
    // 1) to 0.07 and takes the light one.
    return luminance > 0.55f ? WidgetColors::DARK : WidgetColors::LIGHT;
}

}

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
    // NaN passes through std::clamp unchanged, as its comparisons are false, so it is turned into
    // 0 first.
    fillAmount = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}

void Image::Draw(DrawContext& context) const
{
    Rgba shown = Rgba::From(color, context.widgetAlpha);
    if (!context.onScreen || shown.a == 0)
        return;
    const Engine::Rect& area = context.area;
    const RectTransform& transform = Object().transform;
    float rotation = transform.WorldRotation();
    Vector2 pivot { area.x + area.width * transform.pivot.x, area.y + area.height * transform.pivot.y };
    Engine::Rect covered = rotation != 0 ? RotatedBounds(area, pivot, rotation) : area;
    Fingerprint geometry;
    geometry.Add(shown).Add(shape).Add(icon).Add(fillMethod).Add(cornerRadius).Add(ringWidth);
    geometry.Add(rotation).Add(pivot).Add(area).Add(context.unitScale).Add(context.clip);
    // The fill amount goes into a copy, so `geometry` stays the same when only the fill moves,
    // while the item's own value changes.
    DrawItem& item = context.Begin(*this, 0, DrawContext::Inflated(covered, DrawContext::EDGE_MARGIN), Fingerprint(geometry).Add(fillAmount).Value());
    item.geometry = geometry.Value();
    item.fill = fillAmount;
    item.sweep.area = area;
    switch (fillMethod) {
    case FillMethod::None:
        item.sweep.kind = FillSweep::Kind::Hidden;
        break;
    case FillMethod::Horizontal:
        item.sweep.kind = FillSweep::Kind::Bar;
        // A rounded bar's end is as wide as its corners.
        item.sweep.corner = shape == ImageShape::RoundedRect ? cornerRadius * context.unitScale : 0;
        break;
    case FillMethod::Radial360:
        // Only an unrotated ring or circle is described as an arc; the other radial fills count as
        // a whole change.
        item.sweep.kind = rotation == 0 && (shape == ImageShape::Ring || shape == ImageShape::Circle) ? FillSweep::Kind::Arc : FillSweep::Kind::Whole;
        item.sweep.innerShare = shape == ImageShape::Ring ? 1 - std::clamp(ringWidth, 0.0f, 1.0f) : 0;
        break;
    }

    DrawList& list = context.list;
    if (rotation != 0)
        list.Rotate(pivot, rotation);
    // On a plain rectangle the icon replaces the shape: no background is drawn behind it.
    if (icon != Icon::None && shape == ImageShape::Rect) {
        list.AddIcon(icon, area, shown);
    } else {
        DrawShape(list, area, shown, context.unitScale);
        if (icon != Icon::None) {
            bool ring = shape == ImageShape::Ring;
            // In a ring the icon is sized by the hole: a ring width of 0.15 leaves 0.85, and 0.6
            // of that is 0.51 of the shorter side.
            float share = ring ? (1 - std::clamp(ringWidth, 0.0f, 1.0f)) * 0.6f : 0.56f;
            float side = std::min(area.width, area.height) * share;
            Engine::Rect iconArea { area.x + (area.width - side) / 2, area.y + (area.height - side) / 2, side, side };
            // A ring's hole is not painted, so its icon takes the ring's colour. On a filled shape
            // the ink is faded by the shape's alpha, so both fade together.
            list.AddIcon(icon, iconArea, ring ? shown : InkOn(color).Faded(float(shown.a) / 255));
        }
    }
    // Must pair with the Rotate above, under the same condition, or later drawing would stay
    // turned.
    if (rotation != 0)
        list.Unrotate();
}

void Image::DrawShape(DrawList& list, const Engine::Rect& area, Rgba shown, float unitScale) const
{
    Vector2 centre = area.Center();
    Vector2 radii { area.width / 2, area.height / 2 };
    float ringShare = 1 - std::clamp(ringWidth, 0.0f, 1.0f);
    Vector2 innerRadii = radii * ringShare;
    float fill = fillAmount;
    float corner = cornerRadius * unitScale;

    // Only the rectangular shapes follow `box`; circles and rings are placed by the centre and
    // radii of the full area, whatever box is passed.
    auto plain = [&](const Engine::Rect& box) {
        switch (shape) {
        case ImageShape::Rect:
            return list.AddRect(box, shown);
        case ImageShape::RoundedRect:
            return list.AddRoundedRect(box, corner, shown);
        case ImageShape::Circle:
            return list.AddEllipse(centre, radii, shown);
        case ImageShape::Ring:
            return list.AddArcBand(centre, radii, innerRadii, 0, 1, shown);
        }
    };

    switch (fillMethod) {
    case FillMethod::None:
        return plain(area);
    case FillMethod::Horizontal: {
        if (fill <= 0)
            return;
        // A fill of 0.25 on a 200 wide area gives a part 50 wide; a rounded rectangle gets its
        // corners on that narrower part.
        Engine::Rect part { area.x, area.y, area.width * fill, area.height };
        if (shape == ImageShape::Rect || shape == ImageShape::RoundedRect)
            return plain(part);
        // Round shapes keep their outline and show only the left share.
        list.PushClip(PixelRect::Covering(part));
        // The clip has to be popped before returning, so this call does not return directly as the
        // others do.
        plain(area);
        list.PopClip();
        return;
    }
    case FillMethod::Radial360:
        switch (shape) {
        case ImageShape::Ring:
            return list.AddArcBand(centre, radii, innerRadii, 0, fill, shown);
        case ImageShape::Circle:
            return list.AddPie(centre, radii, 0, fill, shown);
        default:
            // Both rectangular shapes end here, and the sweep is given no corner radius.
            return list.AddRectSweep(area, fill, shown);
        }
    }
}

}
