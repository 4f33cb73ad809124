#pragma once

#include "app/i18n/TranslateData.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/VirtualList.h"

#include <vector>

namespace Own {

class OwnBreath;
class PatternEditor;

// The list of the user's patterns on the own-pattern page: a row per pattern, named by the
// pattern's name (`//OwnPatterns/Box breathing`), that chooses it, with an edit button; a button
// to add a pattern and one to paste a pattern line from the clipboard. The chosen row is lit.
class OwnPatternList : public Engine::Component {
public:
    Engine::Ref<Engine::VirtualList> list;
    // A row: a Button and an Image on the row, a "Name" and a "Phases" label and an "Edit" button.
    Engine::Ref<Engine::SceneObject> rowTemplate;
    Engine::Ref<OwnBreath> page;
    Engine::Ref<PatternEditor> editor;
    // Says what is wrong with a pasted line; hidden otherwise.
    Engine::Ref<Engine::Text> pasteProblem;
    // The messages in PatternProblem order.
    std::vector<const Model::TranslateData*> problems;
    Engine::Color rowColor;
    Engine::Color chosenColor;

    // Shows the list once the page has loaded the patterns.
    void Start() override;
    // Shows the patterns again (after a change), scrolled so that the chosen one is in view.
    void Show();
    // Opens the editor for a new pattern.
    void New();
    // Reads a pattern line from the clipboard into the editor as a new pattern, or says what is
    // wrong with the line.
    void Paste();

    static void Describe(Engine::Fields<OwnPatternList>& f);

private:
    void Bind(Engine::SceneObject& row, std::size_t index);
    void Made(Engine::SceneObject& row);
    void ShowProblem(int problem);
};

}
