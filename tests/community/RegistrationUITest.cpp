/*
 * Checks which typed names registration accepts and when its validation label shows. The first
 * test chains Normalize and IsAcceptable, because the rules apply to the normalised name; the
 * second sets playerName directly and needs a scene only for the label.
 */
#include "app/community/RegistrationUI.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

TEST(RegistrationUITest, NamesAreNormalisedThenTestedForLengthAndKeyCharacters)
{
    // Accepted lengths run from 4 to 16, counted in characters once spaces are gone. The \x7f
    // literal is split in two because "c" and "d" are hex digits and would otherwise join the
    // escape.
    const std::pair<const char*, bool> cases[] = {
        { "Anna Maria", true },          // annamaria, nine letters
        { "a b c", false },              // abc, three
        { "abcd", true },                // 4
        { "abcdefghijklmnop", true },    // 16
        { "abcdefghijklmnopq", false },  // 17
        { "     ", false },
        { "", false },
        { "Ёжик", true },                // Cyrillic letters count one each
        { "a.bcd", false },
        { "a$bcd", false },
        { "a#bcd", false },
        { "a[bcd", false },
        { "a]bcd", false },
        { "a/bcd", false },
        { "ab\tcd", false },             // other white space stays and is a control character
        { "ab\x7f" "cd", false },
        { "a?b-c", true },
    };
    for (auto [typed, acceptable] : cases)
        EXPECT_EQ(RegistrationUI::IsAcceptable(RegistrationUI::Normalize(typed)), acceptable) << typed;
    EXPECT_EQ(RegistrationUI::Normalize("Anna Maria"), "annamaria");
    // Lowercasing has to reach beyond ASCII, including Ё, which lies outside the main Cyrillic
    // block of letters.
    EXPECT_EQ(RegistrationUI::Normalize("ПЁТР I"), "пётрi");
}

TEST(RegistrationUITest, CheckValidationShowsTheMessageOnlyForARefusedName)
{
    Engine::Scene scene;
    auto& box = scene.CreateObject("Registration");
    auto& ui = box.AddComponent<RegistrationUI>();
    ui.validation = &box.AddChild("Validation").AddComponent<Engine::Text>();
    ui.playerName = "abc";
    // True means refused, the opposite of IsAcceptable.
    EXPECT_TRUE(ui.CheckValidation());
    EXPECT_TRUE(ui.validation->Object().ActiveSelf());
    ui.playerName = "abcd";
    EXPECT_FALSE(ui.CheckValidation());
    EXPECT_FALSE(ui.validation->Object().ActiveSelf());
}
