#pragma once

#include "engine/scene/EnumNames.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/ui/Graphic.h"

#include <string>

namespace Engine {

enum class TextAlignment { TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight };

}

KELVARA_ENUM_NAMES(Engine::TextAlignment, "TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom", "BottomRight")

namespace Engine {

// A text label. Rich labels understand <b>…</b>; every label breaks lines at "\n" and, when
// wrapping, at the rectangle's width.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    float fontSize = 40;
    bool bold = false;
    bool richText = false;
    bool wrap = true;
    TextAlignment alignment = TextAlignment::Center;

    void Draw(DrawContext& context) const override;

    static void Describe(Fields<Text>& f);

    void SetText(std::string value) { text = std::move(value); }

    // The text without rich-text tags, as a reader sees it.
    std::string PlainText() const;
};

// A label whose text is rich by default.
class RichText : public Text {
public:
    RichText() { richText = true; }
    static void Describe(Fields<RichText>& f);
};

}
