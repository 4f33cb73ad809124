/*
 * Holds a label's text and style, hands the drawing to Label, and gives the text without its tags
 * to callers that need plain words.
 */
#include "engine/ui/Text.h"

#include "engine/render/DrawContext.h"
#include "engine/render/Label.h"
#include "engine/ui/InputField.h"

#include "engine/scene/Fields.h"

namespace Engine {

void RichText::Describe(Fields<RichText>& f)
{
    // A rich text adds no fields; its constructor only changes the default of richText.
    f.Inherit<Text>();
}

void Text::Describe(Fields<Text>& f)
{
    f.Inherit<Graphic>()
        .Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("bold", &Text::bold)
        .Field("richText", &Text::richText)
        .Field("wrap", &Text::wrap)
        .Field("alignment", &Text::alignment)
        .Operation("SetText", &Text::SetText);
}

std::string Text::PlainText() const
{
    if (!richText)
        return text;
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') {
            auto close = text.find('>', i);
            // Without a closing '>' the tag stays empty and matches nothing below, so the '<' is
            // kept as text.
            std::string_view tag = close == std::string::npos ? std::string_view() : std::string_view(text).substr(i, close - i + 1);
            // Only these exact spellings are removed; anything else in angle brackets, such as
            // "<3>", stays in the text.
            if (tag == "<b>" || tag == "</b>" || tag == "<i>" || tag == "</i>" || tag == "<br>") {
                if (tag == "<br>")
                    plain += '\n';
                // This lands on the '>', and the loop's own step moves past it.
                i = close;
                continue;
            }
        }
        plain += text[i];
    }
    return plain;
}

void Text::Draw(DrawContext& context) const
{
    if (!context.onScreen)
        return;
    // The label of the field being edited shows the caret.
    bool edited = context.focused && context.focused->textComponent == this;
    Label { text, fontSize, bold, richText, wrap, alignment, color }.Draw(context, *this, 0, context.area, context.alpha, edited);
}

}
