/*
 * Shows the stored patterns in a virtual list and turns clicks into calls on the page or the
 * editor. Show hands the list callbacks that read the held set when they are called; Made wires a
 * row's buttons, and Bind fills the row for the pattern it stands for. A chosen row goes to the
 * page, whose change event leads back to Show, so the lit row follows the store. Paste parses the
 * clipboard and either opens the editor or shows a problem message.
 */
#include "app/own/OwnPatternList.h"

#include "app/i18n/FocusSpeech.h"
#include "app/own/OwnBreath.h"
#include "app/own/OwnPatterns.h"
#include "app/own/PatternEditor.h"
#include "app/own/PatternLine.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Clipboard.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace Own {

void OwnPatternList::Describe(Engine::Fields<OwnPatternList>& f)
{
    f.Field("list", &OwnPatternList::list)
        .Field("rowTemplate", &OwnPatternList::rowTemplate)
        .Field("page", &OwnPatternList::page)
        .Field("editor", &OwnPatternList::editor)
        .Field("pasteProblem", &OwnPatternList::pasteProblem)
        .Field("problems", &OwnPatternList::problems)
        .Field("rowColor", &OwnPatternList::rowColor)
        .Field("chosenColor", &OwnPatternList::chosenColor)
        .Operation("Show", &OwnPatternList::Show)
        .Operation("New", &OwnPatternList::New)
        .Operation("Paste", &OwnPatternList::Paste);
}

void OwnPatternList::Start()
{
    if (page)
        page->onPatternsChanged.Subscribe(this, &OwnPatternList::Show);
    Show();
}

void OwnPatternList::Show()
{
    // Set() asserts when nothing is loaded, so Show does nothing until the page has loaded the
    // patterns.
    if (!list || !rowTemplate || !OwnPatterns::IsLoaded())
        return;
    Engine::Ref<OwnPatternList> self(this);
    // The row's name is the pattern's name, and Made's click handlers rely on that to find the
    // pattern again.
    list->Show({ rowTemplate, OwnPatterns::Set().patterns.size(),
        [](std::size_t index) { return OwnPatterns::Set().patterns[index].name; },
        [self](Engine::SceneObject& row, std::size_t index) {
            if (self)
                self->Bind(row, index);
        },
        [self](Engine::SceneObject& row) {
            if (self)
                self->Made(row);
        } });
    // The chosen pattern is in view: a new or pasted one is chosen at the end of the list.
    if (const auto& set = OwnPatterns::Set(); set.chosen < set.patterns.size())
        list->ScrollTo(set.chosen);
}

void OwnPatternList::Bind(Engine::SceneObject& row, std::size_t index)
{
    const auto& set = OwnPatterns::Set();
    const BreathPattern& pattern = set.patterns[index];
    if (auto* name = row.Find("Name"); name && name->GetComponent<Engine::Text>())
        name->GetComponent<Engine::Text>()->SetText(pattern.name);
    if (auto* phases = row.Find("Phases"); phases && phases->GetComponent<Engine::Text>())
        phases->GetComponent<Engine::Text>()->SetText(pattern.PhasesText());
    // Both colours are assigned, because a row that was lit for one pattern may be bound to
    // another.
    if (auto* image = row.GetComponent<Engine::Image>())
        image->color = index == set.chosen ? chosenColor : rowColor;
    // The self-voicing says which row is chosen and which pattern a row's Edit opens.
    if (auto* button = row.GetComponent<Engine::Button>())
        Model::FocusSpeech::NameRow(*button, pattern.name, index == set.chosen ? Model::FocusSpeech::Word("texts/SpeakChosen") : std::string());
    if (auto* edit = row.Find("Edit"); edit && edit->GetComponent<Engine::Button>())
        Model::FocusSpeech::NameRow(*edit->GetComponent<Engine::Button>(), Model::FocusSpeech::Word("texts/OwnEdit") + ", " + pattern.name, {});
}

// Wires the clicks of a new row. The index is looked up at the click and not captured: a row made
// for pattern 0 may show pattern 12 after scrolling, and a removal shifts the indices. Names can
// serve as keys because Add and Replace refuse a taken one. If the name is no longer stored, the
// click does nothing.
void OwnPatternList::Made(Engine::SceneObject& row)
{
    Engine::Ref<OwnPatternList> self(this);
    Engine::Ref<Engine::SceneObject> held(&row);
    // A row is bound to other patterns as the list scrolls; its name says which one it shows.
    auto indexOf = [held]() { return held ? OwnPatterns::IndexOf(held->name) : std::nullopt; };
    if (auto* button = row.GetComponent<Engine::Button>()) {
        button->onClick.Add(GetLifeToken(), [self, indexOf] {
            auto index = indexOf();
            if (self && index && self->page)
                self->page->Choose(*index);
        });
    }
    if (auto* edit = row.Find("Edit"); edit && edit->GetComponent<Engine::Button>()) {
        edit->GetComponent<Engine::Button>()->onClick.Add(GetLifeToken(), [self, indexOf] {
            auto index = indexOf();
            if (self && index && self->editor)
                self->editor->Edit(static_cast<int>(*index));
        });
    }
}

void OwnPatternList::New()
{
    // Clears the message an earlier paste may have left.
    ShowProblem(-1);
    if (editor)
        editor->OpenNew();
}

// Parse yields either a pattern or a problem. The problem's number is the index of its message; a
// pattern is only handed to the editor, and nothing is stored here.
void OwnPatternList::Paste()
{
    auto parsed = PatternLine::Parse(Engine::Clipboard::GetText());
    if (auto* problem = std::get_if<PatternProblem>(&parsed)) {
        ShowProblem(static_cast<int>(*problem));
        return;
    }
    ShowProblem(-1);
    if (editor)
        editor->OpenWith(std::get<BreathPattern>(parsed));
}

void OwnPatternList::ShowProblem(int problem)
{
    if (!pasteProblem)
        return;
    // -1 stands for no problem. A number past the messages, or one whose entry is null, hides the
    // label as well.
    bool shown = problem >= 0 && static_cast<std::size_t>(problem) < problems.size() && problems[problem];
    pasteProblem->SetText(shown ? problems[problem]->Value().value_or("") : std::string());
    pasteProblem->Object().SetActive(shown);
}

}
