/*
 * Tests the list row that shows one player: its time text, its initials and the way a record fills
 * its labels and avatar. ConvertTime and Initials are static and run from tables without a scene.
 * The other tests build a row in a scene and must connect its child components by hand before
 * calling Initialization, which also draws the random avatar colour. Both seed the random
 * generator first, so a failing colour comes back on the next run.
 */
#include "app/community/UserItem.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Random.h"
#include "engine/ui/Contrast.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

using Model::UserItem;

TEST(UserItemTest, ConvertTimeRoundsToTheMillisecondThenDropsTheFraction)
{
    // Parts are not zero-padded and hours do not wrap at 24: 90061 = 25 * 3600 + 60 + 1 gives
    // 25:1:1. Rounding comes first, so 59.9996 becomes 60.000 and carries into the minute, while
    // 59.9994 becomes 59.999 and loses its fraction. A negative time shows as zero.
    const std::pair<float, const char*> cases[] = {
        { 0, "0:0:0" },
        { 3725, "1:2:5" },
        { 90061, "25:1:1" },
        { 59.4f, "0:0:59" },
        { 59.9996f, "0:1:0" },
        { 59.9994f, "0:0:59" },
        { -5, "0:0:0" },
    };
    for (auto [seconds, text] : cases)
        EXPECT_EQ(UserItem::ConvertTime(seconds), text) << seconds;
}

TEST(UserItemTest, InitialsTakeWholeCharacters)
{
    // With two words the first character of each is taken, otherwise the first two of the single
    // word. The space in "tail " starts a second word that is empty, so the result is T and not
    // TA. A character here is what a reader sees as one: e with a combining accent counts once and
    // keeps its accent, and a joined family emoji stays in one piece.
    const std::pair<const char*, const char*> cases[] = {
        { "alice", "AL" },
        { "anna maria", "AM" },
        { "борис", "БО" },
        { "ёжик ёлкин", "ЁЁ" },
        { "z", "Z" },
        { "ж", "Ж" },
        { "tail ", "T" },
        { "", "" },
        // Scripts without case, and marks, modifiers and joined emoji kept whole.
        { "محمد علي", "مع" },
        { "王小明", "王小" },
        { "김민준", "김민" },
        { "νίκος παππάς", "ΝΠ" },
        { "zoe\u0308y", "ZO" },
        { "e\u0301mile", "E\u0301M" },
        { "❤️anna", "❤️A" },
        { "👍🏽 ok", "👍🏽O" },
        { "👨‍👩‍👧 family", "👨‍👩‍👧F" },
    };
    for (auto [name, initials] : cases)
        EXPECT_EQ(UserItem::Initials(name), initials) << name;
}

TEST(UserItemTest, InitializationFillsTheRowAndUpdateDataOnlyTheDescription)
{
    Engine::Scene scene;
    auto& row = scene.CreateObject("Row");
    auto& item = row.AddComponent<UserItem>();
    item.mainCircle = &row.AddChild("Circle").AddComponent<Engine::Image>();
    item.mainTextLogo = &row.AddChild("Initials").AddComponent<Engine::Text>();
    item.fullUserName = &row.AddChild("Name").AddComponent<Engine::Text>();
    item.descriptionText = &row.AddChild("Description").AddComponent<Engine::RichText>();

    UserData record("alice");
    record.time = 3725;
    record.likes = 4;
    Engine::Random::Seed(7);
    item.Initialization(record);
    EXPECT_EQ(item.mainTextLogo->text, "AL");
    EXPECT_EQ(item.fullUserName->text, "alice");
    // No captions authored: the two labels are empty and the format stays.
    EXPECT_EQ(item.descriptionText->text, "<b> 1:2:5</b> \n <b>4</b>");
    auto color = item.mainCircle->color;
    for (float component : { color.r, color.g, color.b }) {
        EXPECT_GE(component, 0.2f);
        EXPECT_LE(component, 0.9f);
    }
    EXPECT_EQ(color.a, 100.0f);

    // Both name and likes differ from the first record, but just the likes reach the screen: the
    // name label, the stored Data and the avatar colour stay as Initialization left them.
    UserData changed = record;
    changed.name = "other";
    changed.likes = 5;
    item.UpdateData(changed);
    EXPECT_EQ(item.descriptionText->text, "<b> 1:2:5</b> \n <b>5</b>");
    EXPECT_EQ(item.fullUserName->text, "alice");
    EXPECT_EQ(item.Data.likes, 4);
    EXPECT_EQ(item.mainCircle->color, color);
}

// Avatar colours are random, so over many draws the initials must read on every one of them.
TEST(UserItemTest, InitialsStayReadableOnEveryRandomAvatarColour)
{
    Engine::Scene scene;
    auto& row = scene.CreateObject("Row");
    auto& item = row.AddComponent<UserItem>();
    // The name and description fields are left unset here, so Initialization has to cope with a
    // row that has just these two parts.
    item.mainCircle = &row.AddChild("Circle").AddComponent<Engine::Image>();
    item.mainTextLogo = &row.AddChild("Initials").AddComponent<Engine::Text>();
    item.mainTextLogo->color = { 0.059f, 0.102f, 0.180f, 1 };
    Engine::Random::Seed(3);
    float worst = 21;
    for (int draw = 0; draw < 2000; ++draw) {
        item.Initialization(UserData("alice"));
        // The label's colour is read after each Initialization, so the check also holds if
        // Initialization changes it. Keeping the lowest ratio lets one assertion after the loop
        // cover all 2000 draws.
        worst = std::min(worst, Engine::Contrast::Ratio(item.mainTextLogo->color, item.mainCircle->color));
    }
    EXPECT_GE(worst, Engine::Contrast::BODY);
}
