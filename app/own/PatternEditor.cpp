/*
 * Runs a dialog that turns text fields into a BreathPattern and back. Open fills the fields from a
 * pattern and remembers in editing whether it is a stored one; from then on the fields hold the
 * values, and Read parses them afresh whenever a result is needed. Typing and stepping lead to
 * Changed, which refreshes the unit word and the computed length, while Save and Copy check the
 * name first and then call Read. The unit has no field of its own, so it is kept in a member that
 * has to be set before Read or Changed runs.
 */
#include "app/own/PatternEditor.h"

#include "app/own/OwnBreath.h"
#include "app/own/OwnPatterns.h"
#include "app/own/PatternLine.h"
#include "app/i18n/FocusSpeech.h"
#include "engine/services/Speech.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Clipboard.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace Own {

// The names are plain strings, kept apart from the members they stand for, so renaming a member
// here does not rename its entry.
void PatternEditor::Describe(Engine::Fields<PatternEditor>& f)
{
    f.Field("nameField", &PatternEditor::nameField)
        .Field("inhaleField", &PatternEditor::inhaleField)
        .Field("holdInField", &PatternEditor::holdInField)
        .Field("exhaleField", &PatternEditor::exhaleField)
        .Field("holdOutField", &PatternEditor::holdOutField)
        .Field("lengthField", &PatternEditor::lengthField)
        .Field("unitLabel", &PatternEditor::unitLabel)
        .Field("beside", &PatternEditor::beside)
        .Field("problem", &PatternEditor::problem)
        .Field("deleteButton", &PatternEditor::deleteButton)
        .Field("copied", &PatternEditor::copied)
        .Field("page", &PatternEditor::page)
        .Field("problems", &PatternEditor::problems)
        .Field("units", &PatternEditor::units)
        .Operation("OpenNew", &PatternEditor::OpenNew)
        .Operation("Edit", &PatternEditor::Edit)
        .Operation("Step", &PatternEditor::Step)
        .Operation("ToggleUnit", &PatternEditor::ToggleUnit)
        .Operation("Save", &PatternEditor::Save)
        .Operation("Delete", &PatternEditor::Delete)
        .Operation("Cancel", &PatternEditor::Cancel)
        .Operation("Copy", &PatternEditor::Copy);
}

namespace {

// Reads a whole number with spaces around it, so "  12 " gives 12. The range is left to the
// callers: Step clamps the result and Read passes it to CheckLength.
std::optional<int> ParseCount(std::string_view text)
{
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    int value = 0;
    // from_chars stops at the first character that does not fit, so "12x" gives 12 with end at the
    // x. Comparing end with the end of the text is what refuses it; a number too big for int comes
    // back as an error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}

void PatternEditor::Awake()
{
    dialog = GetComponent<Core::Dialog>();
    for (int field = 0; field < 5; ++field) {
        Engine::InputField* input = FieldAt(field);
        if (!input)
            continue;
        // The field number is captured by value, because the loop variable is gone by the time the
        // handler runs.
        input->onStep.Add(GetLifeToken(), [this, field](int direction) { Step(field, direction); });
        input->onValueChanged.Add(GetLifeToken(), [this](const std::string&) { Changed(); });
    }
    if (nameField)
        nameField->onValueChanged.Add(GetLifeToken(), [this](const std::string&) { Changed(); });
}

Engine::InputField* PatternEditor::FieldAt(int field) const
{
    switch (field) {
    case 0: return inhaleField.get();
    case 1: return holdInField.get();
    case 2: return exhaleField.get();
    case 3: return holdOutField.get();
    case 4: return lengthField.get();
    default: return nullptr;
    }
}

// Starts from the first preset so that the phases and the length are filled in, and clears the
// name so that the user has to give one before Save or Copy accepts the pattern.
void PatternEditor::OpenNew()
{
    BreathPattern pattern = OwnPatterns::Presets({})[0];
    pattern.name.clear();
    Open(pattern, std::nullopt);
}

void PatternEditor::OpenWith(const BreathPattern& pattern) { Open(pattern, std::nullopt); }

void PatternEditor::Edit(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= OwnPatterns::Set().patterns.size())
        return;
    Open(OwnPatterns::Set().patterns[index], static_cast<std::size_t>(index));
}

// The one way into the dialog for new, pasted and stored patterns. An index means that Save
// replaces that pattern; without one, Save adds a new pattern and the delete button is hidden.
void PatternEditor::Open(const BreathPattern& pattern, std::optional<std::size_t> index)
{
    editing = index;
    // Set before Changed below, which picks the unit word by it and reads the length in it.
    unit = pattern.unit;
    // The fields are filled without notifying, so Changed does not run on a mix of old and new
    // values; it is called once when they are all set.
    if (nameField)
        nameField->SetTextWithoutNotify(pattern.name);
    for (int phase = 0; phase < 4; ++phase) {
        if (auto* field = FieldAt(phase))
            field->SetTextWithoutNotify(PatternRules::FormatHalves(pattern.halves[phase]));
    }
    if (lengthField)
        lengthField->SetTextWithoutNotify(std::to_string(pattern.length));
    if (deleteButton)
        deleteButton->SetActive(index.has_value());
    ShowProblem(std::nullopt);
    Changed();
    if (dialog)
        dialog->Open();
}

void PatternEditor::Step(int field, int direction)
{
    Engine::InputField* input = FieldAt(field);
    if (!input)
        return;
    // Reduces the direction to a single step: a positive number goes up, and anything else, 0
    // included, goes down.
    direction = direction > 0 ? 1 : -1;
    if (field == 4) {
        bool minutes = unit == LengthUnit::Minutes;
        int low = minutes ? PatternRules::MINUTES_MIN : PatternRules::REPETITIONS_MIN;
        int high = minutes ? PatternRules::MINUTES_MAX : PatternRules::REPETITIONS_MAX;
        auto value = ParseCount(input->GetText());
        int next = value ? std::clamp(*value + direction, low, high) : low;
        input->SetText(std::to_string(next));
        SayStepped(*input);
        return;
    }
    // The phases step in half seconds: "4" is read as 8 halves, one step up makes 9, and the field
    // then shows "4.5". The holds have limits of their own, apart from those of the inhale and the
    // exhale.
    bool hold = field == 1 || field == 3;
    int low = hold ? PatternRules::HOLD_MIN : PatternRules::BREATH_MIN;
    int high = hold ? PatternRules::HOLD_MAX : PatternRules::BREATH_MAX;
    auto value = PatternRules::ParseHalves(input->GetText());
    int next = value ? std::clamp(*value + direction, low, high) : low;
    input->SetText(PatternRules::FormatHalves(next));
    SayStepped(*input);
}

void PatternEditor::SayStepped(const Engine::InputField& input)
{
    // A step button leaves the focus on itself, so the value it set is said here; a field
    // stepped by its arrow keys says its own.
    if (Engine::KeyboardFocus::Current() != &input)
        Engine::Speech::Say(Model::FocusSpeech::Describe(input));
}

void PatternEditor::ToggleUnit()
{
    // Read runs while unit still has its old value, since the number in the length field is meant
    // in that unit.
    BreathPattern pattern;
    bool readable = !Read(pattern).has_value();
    LengthUnit next = unit == LengthUnit::Minutes ? LengthUnit::Repetitions : LengthUnit::Minutes;
    // With unreadable or out-of-range fields there is nothing to convert, so the unit changes and
    // the text stays. Otherwise 10 repetitions of 16 s make 160 s, or 2.67 minutes, which rounds
    // to 3; the clamp keeps very short or long practices within the limits of the new unit.
    if (lengthField && readable) {
        // The same practice in the other unit, as near as whole values come.
        int value = next == LengthUnit::Minutes
            ? std::clamp(static_cast<int>(std::lround(pattern.TotalSeconds() / 60)), PatternRules::MINUTES_MIN, PatternRules::MINUTES_MAX)
            : std::clamp(pattern.Repetitions(), PatternRules::REPETITIONS_MIN, PatternRules::REPETITIONS_MAX);
        lengthField->SetTextWithoutNotify(std::to_string(value));
    }
    // Changed comes after the switch, so that the unit word and the computed length both follow
    // the new unit.
    unit = next;
    Changed();
}

// Returns the first problem, or nothing when the pattern is good. After a problem the pattern is
// only partly filled, so callers must not use it. The name is trimmed but not judged, which lets
// the computed length show while the name is still empty.
std::optional<PatternProblem> PatternEditor::Read(BreathPattern& pattern) const
{
    pattern.name = nameField ? PatternRules::TrimName(nameField->GetText()) : std::string();
    for (int phase = 0; phase < 4; ++phase) {
        // Stands as the answer when the field is missing; otherwise ParseHalves overwrites it with
        // its own reason.
        PatternProblem problem = PatternProblem::NotANumber;
        auto* field = FieldAt(phase);
        auto halves = field ? PatternRules::ParseHalves(field->GetText(), &problem) : std::nullopt;
        if (!halves)
            return problem;
        pattern.halves[phase] = *halves;
        // The loop number serves as field number, index into halves and SectorType at once, so
        // these three orders must stay the same.
        if (auto range = PatternRules::CheckPhase(static_cast<Core::SectorType>(phase), *halves))
            return range;
    }
    pattern.unit = unit;
    auto length = lengthField ? ParseCount(lengthField->GetText()) : std::nullopt;
    // A length that is no number is reported as out of range for the current unit, so the message
    // also tells which values are allowed.
    if (!length)
        return unit == LengthUnit::Minutes ? PatternProblem::MinutesRange : PatternProblem::RepetitionsRange;
    pattern.length = *length;
    return PatternRules::CheckLength(unit, *length);
}

void PatternEditor::Save()
{
    BreathPattern pattern;
    // Checked ahead of Read, which does not judge the name, so a name problem is shown before one
    // in the numbers. The empty list means that no comparison with other names happens here.
    auto problem = PatternRules::CheckName(nameField ? PatternRules::TrimName(nameField->GetText()) : std::string(), {});
    if (!problem)
        problem = Read(pattern);
    // The store is touched once the fields have passed. A problem it returns is shown like the
    // others, and the dialog stays open with the text as typed.
    if (!problem)
        problem = editing ? OwnPatterns::Replace(*editing, pattern) : OwnPatterns::Add(pattern);
    if (problem) {
        ShowProblem(problem);
        return;
    }
    // Looked up by the trimmed name that was just stored, since adding does not give the index
    // back here.
    auto index = OwnPatterns::IndexOf(pattern.name);
    if (dialog)
        dialog->Close();
    if (!page)
        return;
    // A new pattern is the one the user wants to breathe next.
    if (!editing && index)
        page->Choose(*index);
    else
        page->Refresh();
}

void PatternEditor::Delete()
{
    if (editing)
        OwnPatterns::Remove(*editing);
    // Dropped because the index no longer stands for the pattern that was being edited.
    editing.reset();
    if (dialog)
        dialog->Close();
    if (page)
        page->Refresh();
}

void PatternEditor::Cancel()
{
    editing.reset();
    if (dialog)
        dialog->Close();
}

void PatternEditor::Copy()
{
    BreathPattern pattern;
    auto problem = PatternRules::CheckName(nameField ? PatternRules::TrimName(nameField->GetText()) : std::string(), {});
    if (!problem)
        problem = Read(pattern);
    if (problem) {
        ShowProblem(problem);
        return;
    }
    // Formats the values just read from the fields, so unsaved edits are copied too and nothing is
    // stored.
    Engine::Clipboard::SetText(PatternLine::Format(pattern));
    ShowProblem(std::nullopt);
    if (copied)
        copied->SetActive(true);
}

void PatternEditor::ShowProblem(std::optional<PatternProblem> which)
{
    if (!problem)
        return;
    // With no problem the index is set to the size of the list, which fails the bounds test below
    // and so clears the text. A problem without a message in the list also ends as empty text.
    auto index = which ? static_cast<std::size_t>(*which) : problems.size();
    problem->SetText(index < problems.size() && problems[index] ? problems[index]->Value().value_or("") : std::string());
}

void PatternEditor::Changed()
{
    // The copied mark speaks of the text as it was, so each change takes it away.
    if (copied)
        copied->SetActive(false);
    if (unitLabel) {
        std::size_t word = unit == LengthUnit::Minutes ? 1 : 0;
        unitLabel->SetText(word < units.size() && units[word] ? units[word]->Value().value_or("") : std::string());
    }
    UpdateBeside();
}

void PatternEditor::UpdateBeside()
{
    if (!beside)
        return;
    BreathPattern pattern;
    // Read returns a value when something is wrong, so a true result blanks the text instead of
    // showing a length from half-read fields.
    beside->SetText(Read(pattern) ? std::string() : pattern.LengthText());
}

}
