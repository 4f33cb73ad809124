#pragma once

#include <string>

namespace Engine {
class Component;
class Selectable;
}

namespace Model {

// What the self-voicing says of the widget the keyboard focus reaches: its label, then its kind
// or state in the interface's language ("Play, button", "Sound volume, 80 percent",
// "Reminder 1, off", "Level 7, locked"); a named button that shows a value says that between
// ("Unit, minutes, button").
class FocusSpeech {
public:
    // The widget's spoken name alone: its SpokenLabel, else its first visible label.
    static std::string Label(const Engine::Selectable& widget);
    static std::string Describe(const Engine::Selectable& widget);
    // A text asset's value in the display language, with "{0}" replaced by `argument` when given;
    // empty when the asset is missing.
    static std::string Word(const char* textPath, const std::string& argument = {});
    // Names a list row as it is bound: `text` with `state` in place of its kind ("Level 7",
    // "locked"); nothing when the row has no SpokenLabel.
    static void NameRow(Engine::Component& row, std::string text, std::string state);
    // Speaks every focus the keyboard moves to, in the display language's voice.
    static void Install();
};

}
