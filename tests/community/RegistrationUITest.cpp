#include "app/community/RegistrationUI.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

TEST(RegistrationUITest, NamesAreNormalisedThenTestedForLengthAndKeyCharacters)
{
    const std::pair<const char*, bool> cases[] = {
        { "Anna Maria", true },         // annamaria, nine letters
        { "a b c", false },             // abc, three
        { "abcd", true },               // 4
        { "abcdefghijklmnop", true },   // 16
        { "abcdefghijklmnopq", false }, // 17
        { "     ", false },
        { "", false },
        { "Ёжик", true }, // Cyrillic letters count one each
        { "a.bcd", false },
        { "a$bcd", false },
        { "a#bcd", false },
        { "a[bcd", false },
        { "a]bcd", false },
        { "a/bcd", false },
        { "ab\tcd", false }, // other white space stays and is a control character
        { "ab\x7f"
          "cd",
            false },
        { "a?b-c", true },
    };
    for (auto [typed, acceptable] : cases)
        EXPECT_EQ(RegistrationUI::IsAcceptable(RegistrationUI::Normalize(typed)), acceptable) << typed;
    EXPECT_EQ(RegistrationUI::Normalize("Anna Maria"), "annamaria");
    EXPECT_EQ(RegistrationUI::Normalize("ПЁТР I"), "пётрi");
}

// A name typed with combining marks (as some keyboards and pastes give it) and the same name
// typed precomposed are one key, and its length is counted once composed.
TEST(RegistrationUITest, CanonicallyEquivalentSpellingsNormaliseToOneName)
{
    const std::pair<const char*, const char*> spellings[] = {
        { "Zoe\u0308y", "zo\u00eby" },                                                // e + combining diaeresis
        { "ZO\u00cbY", "zo\u00eby" },                                                 // a precomposed capital
        { "\u0419\u043e\u0436\u0438\u043a", "\u0439\u043e\u0436\u0438\u043a" },       // Й precomposed
        { "\u0418\u0306\u043e\u0436\u0438\u043a", "\u0439\u043e\u0436\u0438\u043a" }, // И + combining breve
        { "A\u030a\u0301sa", "\u01fbsa" },                                            // two marks compose into one letter
        { "Cafe\u0301 Bar", "caf\u00e9bar" },
    };
    for (auto [typed, name] : spellings)
        EXPECT_EQ(RegistrationUI::Normalize(typed), name) << typed;
    // Four code units typed, three letters once composed: refused; five typed, four composed.
    EXPECT_FALSE(RegistrationUI::IsAcceptable(RegistrationUI::Normalize("abe\u0308")));
    EXPECT_TRUE(RegistrationUI::IsAcceptable(RegistrationUI::Normalize("abce\u0308")));
    // Sixteen letters, each typed with a combining mark: 32 code units typed, 16 composed.
    std::string sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += "e\u0308";
    EXPECT_TRUE(RegistrationUI::IsAcceptable(RegistrationUI::Normalize(sixteen)));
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
