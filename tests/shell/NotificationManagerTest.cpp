/*
 * Checks that a notification badge switches its visibility and its text together in one call. The
 * badge is loaded from JSON with its label as a child, then updated several times in a row. Types
 * have to be registered before the load.
 */
#include "engine/ui/EngineTypes.h"
#include "app/shell/ShellModule.h"
#include "app/shell/NotificationManager.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

TEST(NotificationManagerTest, ShowsOrHidesTheBadgeWithTheMessageOrAnExclamationMark)
{
    Engine::RegisterEngineTypes();
    ShellModule::RegisterTypes();
    Engine::Scene scene;
    auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(R"({
        "name": "Badge", "components": {"CanvasGroup": {"alpha": 0.5}, "NotificationManager": {"text": "Label"}},
        "children": [{"name": "Label", "components": {"Text": {"text": "authored"}}}]})"));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    auto& badge = *(*loaded)->GetComponent<Core::NotificationManager>();
    ASSERT_EQ(badge.canvas, (*loaded)->GetComponent<Engine::CanvasGroup>());
    // Loading alone changes nothing: the authored alpha and text stay until the first update.
    EXPECT_EQ(badge.canvas->alpha, 0.5f);
    EXPECT_EQ(badge.text->text, "authored");

    struct Case {
        bool state;
        std::optional<std::string> message;
        std::string shown;
    };
    // A missing message becomes "!", but an empty one is shown as empty. The last case follows "3"
    // on the same badge, so hiding must replace the text as well.
    const Case cases[] = {
        { true, std::nullopt, "!" },
        { true, "", "" },
        { true, "3", "3" },
        { false, std::nullopt, "!" },
    };
    for (auto& c : cases) {
        badge.UpdateNotification(c.state, c.message);
        EXPECT_EQ(badge.text->text, c.shown);
        EXPECT_EQ(badge.canvas->alpha, c.state ? 1.0f : 0.0f);
        EXPECT_EQ(badge.canvas->interactable, c.state);
        EXPECT_EQ(badge.canvas->blocksRaycasts, c.state);
    }
}
