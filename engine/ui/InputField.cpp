/*
 * Edits one line of UTF-8 text and keeps its label, placeholder and listeners in step. Typing and
 * Backspace change a copy and hand it to SetText, which stores it, refreshes the display through
 * Show and then raises the change event. Editing state lives both in `focused` and in the
 * EventSystem, so Focus and EndEdit update the two together.
 */
#include "engine/ui/InputField.h"

#include "engine/render/DrawContext.h"
#include "engine/render/Fingerprint.h"
#include "engine/render/Label.h"
#include "engine/render/WidgetColors.h"
#include "engine/ui/Image.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

#include <cmath>

namespace Engine {

namespace {

double CaretPhase(double time)
{
    // std::fmod keeps the sign of the time, so -0.3 gives -0.3, which the next line moves to 0.7.
    double phase = std::fmod(time, InputField::CARET_PERIOD);
    return phase < 0 ? phase + InputField::CARET_PERIOD : phase;
}

}

void InputField::Describe(Fields<InputField>& f)
{
    // Text set through the property takes the silent setter, so it raises no onValueChanged.
    f.Inherit<Selectable>()
        .Property("text", &InputField::GetText, &InputField::SetTextWithoutNotify)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("onValueChanged", &InputField::onValueChanged)
        .Field("onEndEdit", &InputField::onEndEdit);
}

std::size_t InputField::CodePointCount(std::string_view utf8)
{
    std::size_t count = 0;
    for (unsigned char c : utf8) {
        // Bytes of the form 10xxxxxx continue a character, so the two bytes of "é" count as one.
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

void InputField::Awake() { Show(); }

void InputField::Show()
{
    if (textComponent)
        textComponent->text = text;
    if (placeholder)
        placeholder->SetActive(text.empty());
}

void InputField::SetText(std::string value)
{
    // Equal text raises no event, so a handler that sets the same text again does not call itself
    // endlessly.
    if (value == text)
        return;
    text = std::move(value);
    Show();
    onValueChanged.Invoke(text);
}

void InputField::SetTextWithoutNotify(std::string value)
{
    text = std::move(value);
    Show();
}

void InputField::Focus()
{
    if (!IsInteractable())
        return;
    focused = true;
    EventSystem::SetFocus(this);
}

void InputField::EndEdit()
{
    if (!focused)
        return;
    // Cleared before anything is called, so an EndEdit from within a handler returns at once and
    // onEndEdit is raised once per edit.
    focused = false;
    // Another widget that has already taken the focus keeps it.
    if (EventSystem::Focused() == this)
        EventSystem::SetFocus(nullptr);
    onEndEdit.Invoke(text);
}

void InputField::TypeText(std::string_view utf8)
{
    if (!IsInteractable())
        return;
    std::string next = text;
    // Control characters never enter a one-line field.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x20 || c == 0x7F)
            continue;
        // The limit is tested only where a character starts, so an accepted one gets its remaining
        // bytes. With limit 3 and "ab" present, typing "éx" adds both bytes of "é" and stops at
        // "x". Zero or less means no limit.
        if ((c & 0xC0) != 0x80 && characterLimit > 0 && CodePointCount(next) >= std::size_t(characterLimit))
            break;
        next += char(c);
    }
    SetText(std::move(next));
}

void InputField::Backspace()
{
    if (text.empty() || !IsInteractable())
        return;
    std::string next = text;
    std::size_t end = next.size() - 1;
    // Steps back to the character's first byte: "aé" has three bytes, `end` goes from 2 to 1, and
    // erasing from there leaves "a".
    while (end > 0 && (static_cast<unsigned char>(next[end]) & 0xC0) == 0x80)
        --end;
    next.erase(end);
    SetText(std::move(next));
}

void InputField::OnPointerClick(Vector2) { Focus(); }

bool InputField::CaretShown(double time) { return CaretPhase(time) < CARET_SHOWN; }

double InputField::NextCaretChange(double time)
{
    double phase = CaretPhase(time);
    // At 0.2 the caret hides in 0.4 seconds; at 0.7 it returns in 0.3.
    return phase < CARET_SHOWN ? CARET_SHOWN - phase : CARET_PERIOD - phase;
}

void InputField::Draw(DrawContext& context) const
{
    if (!context.onScreen)
        return;
    const Engine::Rect& area = context.area;
    float unitScale = context.unitScale;
    bool isFocused = context.focused == this;
    if (isFocused) {
        auto* image = Object().GetComponent<Image>();
        // The focus outline follows the corners of a rounded Image on the same object, and is
        // square otherwise.
        float radius = image && image->shape == ImageShape::RoundedRect ? image->cornerRadius * unitScale : 0;
        Fingerprint state;
        state.Add(radius).Add(area).Add(context.alpha).Add(unitScale);
        context.Begin(*this, 0, DrawContext::Inflated(area, DrawContext::EDGE_MARGIN), state.Value());
        context.list.AddRoundedOutline(area, radius, std::max(1.5f, 4 * unitScale), WidgetColors::ACCENT.Faded(context.alpha));
    }
    if (textComponent)
        return;
    // A field without a label of its own shows its text itself.
    float padding = 16 * unitScale;
    // A field narrower than its two paddings gets zero width, not a negative one.
    Engine::Rect inner { area.x + padding, area.y, std::max(0.0f, area.width - 2 * padding), area.height };
    Label { text, 40, false, false, false, TextAlignment::Left, Color { 0.91f, 0.93f, 0.97f, 1 } }.Draw(context, *this, 1, inner, context.alpha, isFocused);
}

}
