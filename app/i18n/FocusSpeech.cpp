/*
 * Builds the sentence spoken for a focused widget and hooks it into the keyboard focus. Install
 * sets the announcer, which calls Describe; that joins the widget's name, a shown value and its
 * state or kind. The spoken words come from text assets through Word.
 */
#include "app/i18n/FocusSpeech.h"

#include "app/i18n/SpokenLabel.h"
#include "app/i18n/TranslateController.h"
#include "engine/assets/Resources.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Speech.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Slider.h"
#include "engine/ui/SpokenText.h"
#include "engine/ui/Toggle.h"

#include <cmath>

namespace Model {

namespace {

// Either part may be empty, and then no comma is added. A label of just "." becomes empty too and
// leaves `more` alone.
std::string Join(std::string label, const std::string& more)
{
    if (more.empty())
        return label;
    // "…and hold, button", not "…and hold., button".
    if (!label.empty() && label.back() == '.')
        label.pop_back();
    return label.empty() ? more : label + ", " + more;
}

std::string Kind(const Engine::Selectable& widget)
{
    if (auto* toggle = dynamic_cast<const Engine::Toggle*>(&widget)) {
        if (toggle->look == Engine::ToggleLook::Radio)
            return FocusSpeech::Word(toggle->IsOn() ? "texts/SpeakChosen" : "texts/SpeakNotChosen");
        return FocusSpeech::Word(toggle->IsOn() ? "texts/SpeakOn" : "texts/SpeakOff");
    }
    if (auto* slider = dynamic_cast<const Engine::Slider*>(&widget)) {
        // Rounds instead of cutting off, so a slider at 0.796 is spoken as 80 percent, not 79.
        return FocusSpeech::Word("texts/SpeakPercent", std::to_string(int(std::lround(slider->NormalizedValue() * 100))));
    }
    // An empty field is announced by its kind alone, since Join drops the empty text.
    if (auto* field = dynamic_cast<const Engine::InputField*>(&widget))
        return Join(FocusSpeech::Word("texts/SpeakField"), field->GetText());
    return FocusSpeech::Word("texts/SpeakButton");
}

}

std::string FocusSpeech::Word(const char* textPath, const std::string& argument)
{
    const auto* data = Engine::Resources::Load<TranslateData>(textPath);
    std::string word = data ? data->Value().value_or("") : std::string();
    // Fills the first "{0}" only; without an argument the placeholder stays in the text.
    if (auto at = word.find("{0}"); at != std::string::npos && !argument.empty())
        word.replace(at, 3, argument);
    return word;
}

void FocusSpeech::NameRow(Engine::Component& row, std::string text, std::string state)
{
    // Both values are set on every call, so a row bound again keeps no old state. An empty state
    // brings back the widget's kind.
    if (auto* spoken = row.GetComponent<SpokenLabel>()) {
        spoken->text = std::move(text);
        spoken->state = std::move(state);
    }
}

std::string FocusSpeech::Label(const Engine::Selectable& widget)
{
    if (auto* spoken = widget.GetComponent<SpokenLabel>())
        return spoken->Label();
    // A field's first label is its own text: its name must come from a SpokenLabel.
    if (dynamic_cast<const Engine::InputField*>(&widget))
        return {};
    return Engine::SpokenText::FirstLabel(widget.Object());
}

std::string FocusSpeech::Describe(const Engine::Selectable& widget)
{
    auto* spoken = widget.GetComponent<SpokenLabel>();
    std::string state = spoken && !spoken->state.empty() ? spoken->state : Kind(widget);
    std::string label = Label(widget);
    // A button that shows a value says it after its name ("Unit, minutes, button").
    if (spoken && spoken->showsValue) {
        // The comparison avoids "Unit, Unit" when the name itself was taken from the visible
        // label.
        if (std::string shown = Engine::SpokenText::FirstLabel(widget.Object()); shown != label)
            label = Join(label, shown);
    }
    return Join(label, state);
}

void FocusSpeech::Install()
{
    bool russian = Core::TranslateController::Language() == Engine::SystemLanguage::Russian;
    Engine::Speech::SetLanguage(russian ? "ru" : "en");
    Engine::KeyboardFocus::SetAnnouncer([](Engine::Selectable& widget, Engine::KeyboardFocus::Reason reason) {
        // A tip that moved on has just been read: its text is not said twice.
        std::string label = Label(widget);
        // The label must not be empty here: an empty string is found in any text, and unnamed
        // widgets would then stay silent.
        if (reason == Engine::KeyboardFocus::Reason::Lost && !label.empty() && Engine::Speech::Pending().find(label) != std::string::npos)
            return;
        Engine::Speech::Say(Describe(widget));
    });
}

}
