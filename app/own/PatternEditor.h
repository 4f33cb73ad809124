#pragma once

#include "app/i18n/TranslateData.h"
#include "app/own/BreathPattern.h"
#include "app/own/PatternRules.h"
#include "app/shell/Dialog.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <array>
#include <optional>
#include <vector>

namespace Own {

class OwnBreath;

// The pattern editor dialog: the name, the four phase lengths (typed, or stepped by half a
// second with their - and + buttons or the Up and Down arrows while a field has the focus) and
// the length as repetitions or minutes, with the other shown beside it. Nothing is stored until
// Save, which checks everything and says what is wrong in the user's language; Copy puts the
// pattern on the clipboard as one line.
class PatternEditor : public Engine::Component {
public:
    Engine::Ref<Engine::InputField> nameField;
    // The phase lengths in seconds, and the length in repetitions or minutes.
    Engine::Ref<Engine::InputField> inhaleField;
    Engine::Ref<Engine::InputField> holdInField;
    Engine::Ref<Engine::InputField> exhaleField;
    Engine::Ref<Engine::InputField> holdOutField;
    Engine::Ref<Engine::InputField> lengthField;
    // The word after the length ("repetitions" or "minutes"), and what the length comes to
    // ("10 × 00:16 = 02:40").
    Engine::Ref<Engine::Text> unitLabel;
    Engine::Ref<Engine::Text> beside;
    // Says what is wrong; empty while nothing is.
    Engine::Ref<Engine::Text> problem;
    // Shown for a pattern that exists (new ones have nothing to delete).
    Engine::Ref<Engine::SceneObject> deleteButton;
    // Shown after Copy until the next change.
    Engine::Ref<Engine::SceneObject> copied;
    Engine::Ref<OwnBreath> page;
    // Messages in PatternProblem order, and the unit words: 0 repetitions, 1 minutes.
    std::vector<const Model::TranslateData*> problems;
    std::vector<const Model::TranslateData*> units;

    void Awake() override;

    // Opens the editor on a new pattern with the box preset's lengths and no name.
    void OpenNew();
    // Opens the editor on a new pattern with the given values (a pasted line).
    void OpenWith(const BreathPattern& pattern);
    // Opens the editor on stored pattern `index`.
    void Edit(int index);
    // Field 0..3 a phase, 4 the length; direction +1 or -1: half a second, one repetition or one
    // minute, within the limits. A field that holds no number starts from its least value.
    void Step(int field, int direction);
    // Repetitions become minutes and back; the length is converted to the nearest whole value.
    void ToggleUnit();
    void Save();
    void Delete();
    void Cancel();
    void Copy();

    // The pattern the fields hold, or what is wrong with them (before the name is compared).
    std::optional<PatternProblem> Read(BreathPattern& pattern) const;

    static void Describe(Engine::Fields<PatternEditor>& f);

private:
    // With the self-voicing on, says a field's new value after a step button set it.
    void SayStepped(const Engine::InputField& input);
    // Field 0..3 a phase in SectorType order, 4 the length.
    Engine::InputField* FieldAt(int field) const;
    void Open(const BreathPattern& pattern, std::optional<std::size_t> index);
    void ShowProblem(std::optional<PatternProblem> which);
    void UpdateBeside();
    void Changed();

    Engine::Ref<Core::Dialog> dialog;
    std::optional<std::size_t> editing;
    LengthUnit unit = LengthUnit::Repetitions;
};

}
