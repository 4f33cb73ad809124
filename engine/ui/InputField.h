#pragma once

#include "engine/scene/Ref.h"
#include "engine/ui/Selectable.h"

#include <string>

namespace Engine {

class Text;

// An editable single-line text. A press focuses it; typed UTF-8 text is appended, Backspace
// removes the last character, Enter ends editing. The text shows in `textComponent`, and
// `placeholder` shows while it is empty.
class InputField : public Selectable {
public:
    Ref<Text> textComponent;
    Ref<SceneObject> placeholder;
    int characterLimit = 0;
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    // Raised with +1 for Up and -1 for Down while the field is being edited or has the keyboard
    // focus, for a field that steps its value; without handlers the arrows move the focus.
    Event<int> onStep;

    void Draw(DrawContext& context) const override;
    bool ClipsChildren() const override { return true; }
    const std::string& GetText() const { return text; }
    void SetText(std::string value);
    void SetTextWithoutNotify(std::string value);

    bool IsFocused() const { return focused; }
    void Focus();
    void EndEdit();
    void TypeText(std::string_view utf8);
    void Backspace();

    void Awake() override;
    void OnPointerClick(Vector2) override;

    static void Describe(Fields<InputField>& f);

    // Code points in a UTF-8 text (the character limit counts these).
    static std::size_t CodePointCount(std::string_view utf8);

    // The caret of the focused field blinks by the frame clock: shown for the first
    // CARET_SHOWN seconds of every CARET_PERIOD.
    static constexpr double CARET_PERIOD = 1.0;
    static constexpr double CARET_SHOWN = 0.6;
    static bool CaretShown(double time);
    // Seconds from `time` to the next time the caret appears or disappears (above zero).
    static double NextCaretChange(double time);

private:
    void Show();
    std::string text;
    bool focused = false;
};

}
