/*
 * Works the pattern editor as a user does: opens it, types into its fields, calls its actions, and
 * reads the labels, the stored set and the clipboard. Each test first calls Load, then OpenNew for
 * a new pattern or Edit with the index of a stored one. What is typed stays in the fields as text
 * until Save checks it and puts it into the set, so a cancelled or refused edit leaves the set as
 * it was. The text is in seconds, while stored phases count half seconds.
 */
#include "tests/own/OwnPageScene.h"

#include "app/own/PatternLine.h"
#include "engine/services/Clipboard.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyboardFocus.h"

#include <gtest/gtest.h>

using Own::LengthUnit;
using Own::OwnPatterns;

namespace {

class PatternEditorTest : public OwnTest::OwnPageScene {
protected:
    // Takes text, not numbers, so that a test can enter what a user might mistype. The phases are
    // in seconds and in the order they are breathed.
    void Fill(const std::string& name, const std::string& inhale, const std::string& holdIn, const std::string& exhale,
        const std::string& holdOut, const std::string& length)
    {
        Input("Name").SetText(name);
        Input("Inhale").SetText(inhale);
        Input("HoldIn").SetText(holdIn);
        Input("Exhale").SetText(exhale);
        Input("HoldOut").SetText(holdOut);
        Input("Length").SetText(length);
    }
    bool Open() { return Get<Core::Dialog>("Editor").isOpen; }
    std::string Problem() { return TextOf("Editor/Problem"); }
};

}

TEST_F(PatternEditorTest, EveryRefusalSaysWhatIsWrongAndStoresNothing)
{
    Load();
    // The fields are in the order of Fill's parameters. Each row has just one bad field, so the
    // expected message does not depend on which check runs first. The row named "Box" needs the
    // loaded set to hold a pattern of that name.
    struct Case {
        std::vector<std::string> fields;
        std::string problem;
    } cases[] = {
        { { "", "4", "4", "4", "4", "10" }, "Enter a name." },
        { { "   ", "4", "4", "4", "4", "10" }, "Enter a name." },
        { { "Box", "4", "4", "4", "4", "10" }, "A pattern with this name exists." },
        { { "Mine", "31", "4", "4", "4", "10" }, "Inhale: 1 to 30 seconds." },
        { { "Mine", "4", "60.5", "4", "4", "10" }, "Hold after inhaling: 0 to 60 seconds." },
        { { "Mine", "4", "4", "0.5", "4", "10" }, "Exhale: 1 to 30 seconds." },
        { { "Mine", "4", "4", "4", "4.25", "10" }, "Seconds go in halves: 4 or 5.5." },
        { { "Mine", "four", "4", "4", "4", "10" }, "Enter a number of seconds, such as 4 or 5.5." },
        { { "Mine", "4", "4", "4", "4", "201" }, "Repetitions: 1 to 200." },
        { { "Mine", "4", "4", "4", "4", "" }, "Repetitions: 1 to 200." },
    };
    // The encoded text holds the patterns and the choice, so one comparison at the end covers the
    // whole set.
    std::string stored = Own::PatternFile::Encode(OwnPatterns::Set());
    for (const auto& c : cases) {
        editor->OpenNew();
        Fill(c.fields[0], c.fields[1], c.fields[2], c.fields[3], c.fields[4], c.fields[5]);
        editor->Save();
        EXPECT_EQ(Problem(), c.problem) << c.fields[0] << " " << c.fields[1];
        // A refusal leaves the editor open, so the user can correct the field.
        EXPECT_TRUE(Open());
        editor->Cancel();
    }
    EXPECT_EQ(Own::PatternFile::Encode(OwnPatterns::Set()), stored);
    // Minutes have their own limit.
    editor->OpenNew();
    Fill("Mine", "4", "4", "4", "4", "61");
    editor->ToggleUnit();
    // The toggle converts the length: 61 repetitions of 16 s are 976 s, about 16 minutes, which
    // would be allowed. So 61 is typed again, now as minutes.
    Input("Length").SetText("61");
    editor->Save();
    EXPECT_EQ(Problem(), "Minutes: 1 to 60.");
}

TEST_F(PatternEditorTest, SaveStoresANewPatternAndChoosesIt)
{
    Load();
    editor->OpenNew();
    // The spaces around the name are to be trimmed, and a comma is read like a decimal point, so
    // both "5,5" and "5.5" become 11 halves.
    Fill("  Calm  ", "5,5", "0", "5.5", "0", "6");
    // A cycle is 5.5 + 5.5 = 11 s, and 6 of them are 66 s. The label follows the typed values
    // before anything is saved.
    EXPECT_EQ(TextOf("Editor/Beside"), "6 \u00d7 00:11 = 01:06");
    EXPECT_EQ(TextOf("Editor/Unit"), "repetitions");
    editor->Save();
    EXPECT_FALSE(Open());
    EXPECT_EQ(Problem(), "");
    ASSERT_EQ(OwnPatterns::Set().patterns.size(), 5u);
    EXPECT_EQ(OwnPatterns::Set().patterns[4], (Own::BreathPattern { "Calm", { 11, 0, 11, 0 }, LengthUnit::Repetitions, 6 }));
    EXPECT_EQ(OwnPatterns::Chosen()->name, "Calm");
    EXPECT_EQ(TextOf("Page/Caption"), "Calm");
    // On disk at once.
    OwnPatterns::ResetForTests();
    // The fifth pattern can only come from the file, since a start without one gives four presets.
    EXPECT_EQ(OwnPatterns::Load({}).patterns.size(), 5u);
}

TEST_F(PatternEditorTest, EditingChangesOnlyOnSaveAndDeleteRemoves)
{
    Load();
    editor->Edit(1);
    EXPECT_EQ(Input("Name").GetText(), "4-7-8");
    // Stored as 14 halves and shown as whole seconds without a fraction.
    EXPECT_EQ(Input("HoldIn").GetText(), "7");
    Input("HoldIn").SetText("6");
    editor->Cancel();
    // Still 14 halves, because Cancel throws the typed 6 away.
    EXPECT_EQ(OwnPatterns::Set().patterns[1].halves[1], 14);
    editor->Edit(1);
    Input("HoldIn").SetText("6");
    editor->Save();
    EXPECT_EQ(OwnPatterns::Set().patterns[1].halves[1], 12);
    editor->Edit(1);
    // Removes the pattern being edited, index 1, so the one behind it moves up into its place.
    editor->Delete();
    ASSERT_EQ(OwnPatterns::Set().patterns.size(), 3u);
    EXPECT_EQ(OwnPatterns::Set().patterns[1].name, "Coherent breathing");
}

TEST_F(PatternEditorTest, StepsGoByHalfSecondsWithinTheLimits)
{
    Load();
    editor->OpenNew();
    // Fields 0 to 3 are the phases and 4 is the length; direction is 1 for up and -1 for down. A
    // step that would pass a limit stays on it, so 30 up is still 30. From an empty or unreadable
    // text the step gives the lowest allowed value: 1 for the exhale, 0 for a hold.
    struct Case {
        int field;
        std::string from;
        int direction;
        std::string to;
    } cases[] = {
        { 0, "4", 1, "4.5" },
        { 0, "1", -1, "1" },
        { 0, "30", 1, "30" },
        { 1, "0", -1, "0" },
        { 1, "0.5", -1, "0" },
        { 3, "60", 1, "60" },
        { 2, "", 1, "1" },
        { 1, "x", 1, "0" },
        { 4, "200", 1, "200" },
        { 4, "1", -1, "1" },
    };
    // The order must match the field numbers that Step takes.
    const char* names[] = { "Inhale", "HoldIn", "Exhale", "HoldOut", "Length" };
    for (const auto& c : cases) {
        Input(names[c.field]).SetText(c.from);
        editor->Step(c.field, c.direction);
        EXPECT_EQ(Input(names[c.field]).GetText(), c.to) << names[c.field] << " " << c.from;
    }
}

TEST_F(PatternEditorTest, TheArrowsStepTheFocusedValue)
{
    Load();
    editor->OpenNew();
    loop.Step(OwnTest::FRAME);
    auto& inhale = Input("Inhale");
    inhale.Focus();
    // A new pattern starts with an inhale of 4, so up, up, down goes 4.5, 5, 4.5.
    Engine::EventSystem::KeyDown(scene, Engine::Key::Up);
    Engine::EventSystem::KeyDown(scene, Engine::Key::Up);
    Engine::EventSystem::KeyDown(scene, Engine::Key::Down);
    EXPECT_EQ(inhale.GetText(), "4.5");
    // Ends the text editing, so that the next key arrives through the keyboard focus alone.
    inhale.EndEdit();
    // With only the keyboard focus on it, too.
    Engine::KeyboardFocus::Set(&Input("Length"));
    // The length moves by one whole repetition, from the 10 of a new pattern to 11.
    Engine::EventSystem::KeyDown(scene, Engine::Key::Up);
    EXPECT_EQ(Input("Length").GetText(), "11");
    // The keyboard focus is shared and points at an input of this scene, so it must not outlast
    // the test.
    Engine::KeyboardFocus::Reset();
}

TEST_F(PatternEditorTest, TheLengthInMinutesShowsTheRepetitionsBesideIt)
{
    Load();
    editor->Edit(0);
    editor->ToggleUnit();
    // 10 repetitions of 16 s are 2 min 40 s: the nearest whole minutes.
    EXPECT_EQ(Input("Length").GetText(), "3");
    EXPECT_EQ(TextOf("Editor/Unit"), "minutes");
    // 3 minutes are 180 s, or 11.25 cycles of 16 s. 11 whole cycles are played, which take 176 s.
    EXPECT_EQ(TextOf("Editor/Beside"), "11 \u00d7 00:16 = 02:56");
    editor->ToggleUnit();
    // The way back starts from the rounded 3 minutes, so it gives 11 and not the 10 it began with.
    EXPECT_EQ(Input("Length").GetText(), "11");
}

TEST_F(PatternEditorTest, CopyPutsThePatternOnTheClipboardAsOneLine)
{
    Load();
    editor->Edit(1);
    editor->Copy();
    // The phases are written in seconds, and r marks a length in repetitions.
    EXPECT_EQ(Engine::Clipboard::GetText(), "kelvara-pattern:v1;name=4-7-8;4;7;8;0;r=4");
    EXPECT_TRUE((*scene.Find("Root/Editor/Copied"))->ActiveSelf());
    // A value that does not read is refused, and the clipboard keeps what it held.
    Input("Inhale").SetText("x");
    // Copy reads the fields as they are typed, not the stored pattern, so the unsaved x is enough
    // to stop it.
    editor->Copy();
    EXPECT_EQ(Problem(), "Enter a number of seconds, such as 4 or 5.5.");
    EXPECT_EQ(Engine::Clipboard::GetText(), "kelvara-pattern:v1;name=4-7-8;4;7;8;0;r=4");
}
