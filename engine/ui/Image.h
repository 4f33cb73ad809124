#pragma once

#include "engine/render/Rgba.h"
#include "engine/scene/EnumNames.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/ui/Graphic.h"

namespace Engine {

class DrawList;

enum class FillMethod { None,
    Horizontal,
    Radial360 };
enum class ImageShape { Rect,
    RoundedRect,
    Circle,
    Ring };
// Built-in vector icons drawn inside the rectangle, so that no image files are needed.
enum class Icon { None,
    Play,
    Pause,
    Lock,
    Tick,
    Star,
    Heart,
    Close,
    Speaker,
    Book,
    Chart,
    Users,
    Gear,
    Wind,
    Back };

}

KELVARA_ENUM_NAMES(Engine::FillMethod, "None", "Horizontal", "Radial360")
KELVARA_ENUM_NAMES(Engine::ImageShape, "Rect", "RoundedRect", "Circle", "Ring")
KELVARA_ENUM_NAMES(Engine::Icon, "None", "Play", "Pause", "Lock", "Tick", "Star", "Heart", "Close", "Speaker", "Book", "Chart", "Users", "Gear", "Wind", "Back")

namespace Engine {

// A filled shape or icon. With a fill method, only the fill amount's share is drawn: a
// horizontal bar from the left, or a radial ring clockwise from twelve o'clock.
class Image : public Graphic {
public:
    ImageShape shape = ImageShape::Rect;
    Icon icon = Icon::None;
    FillMethod fillMethod = FillMethod::None;
    float cornerRadius = 0;
    // Ring thickness as a share of the radius (0..1).
    float ringWidth = 0.15f;

    float FillAmount() const { return fillAmount; }
    // Clamped to 0..1.
    void SetFillAmount(float value);

    void Draw(DrawContext& context) const override;

    static void Describe(Fields<Image>& f);

private:
    void DrawShape(DrawList& list, const Engine::Rect& area, Rgba shown, float unitScale) const;

    float fillAmount = 1;
};

}
