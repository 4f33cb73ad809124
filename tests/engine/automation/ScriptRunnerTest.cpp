#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Engine;

namespace {

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        EventSystem::Reset();
        auto loaded = SceneLoader::LoadDocument(scene, Json::parse(R"({"objects": [{ "name": "Page", "children": [
            { "name": "Status", "components": { "Text": { "text": "Ready" } } },
            { "name": "Go", "rect": { "size": [200, 200] }, "components": { "Image": {},
                "Button": { "onClick": [{ "target": "../Status", "call": "SetText", "args": ["Inhale"] }] } } } ] }]})"),
            ".");
        ASSERT_TRUE(loaded) << loaded.GetError().message;
    }
    Scene scene;
    FrameLoop loop { scene };
    std::ostringstream out;
    ScriptRunner runner { loop, 1.0f / 60, out };
};

}

TEST_F(ScriptRunnerTest, PressesAButtonAndExpectsTheLabel)
{
    auto result = runner.RunText("# a comment\nexpect-text Page/Status Ready\npress //Go\nexpect-text //Status Inhale\nwait 0.5\nexpect-visible Page\n", "t.kvs");
    EXPECT_TRUE(result) << result.GetError().message;
    // One frame before the first step, one after the press, thirty for the wait.
    EXPECT_EQ(loop.FrameCount(), 32);
}

TEST_F(ScriptRunnerTest, TheFirstStepSeesWhatTheFirstFrameShows)
{
    struct Greeter : Component {
        void Start() override { GetComponent<Text>()->SetText("Started"); }
    };
    (*scene.Find("Page/Status"))->AddComponent<Greeter>();
    auto result = runner.RunText("expect-text //Status Started\n", "t.kvs");
    EXPECT_TRUE(result) << result.GetError().message;
    EXPECT_EQ(loop.FrameCount(), 1);
}

TEST_F(ScriptRunnerTest, FailingStepNamesTheLineTheExpectedAndTheActualValue)
{
    auto result = runner.RunText("press //Go\n\nexpect-text //Status Exhale\n", "t.kvs");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.GetError().message, "t.kvs:3: expect-text //Status Exhale\n  expected 'Exhale', got 'Inhale'");
    EXPECT_FALSE(runner.RunStep("expect-hidden //Go"));
    EXPECT_FALSE(runner.RunStep("wait soon"));
    EXPECT_FALSE(runner.RunStep("jump //Go"));
}

TEST_F(ScriptRunnerTest, ExpectUrlChecksTheLastOpenedLinkWithoutOpeningIt)
{
    Device::SetURLOpener(&Device::RecordOnly);
    auto none = runner.RunText("expect-url mailto:someone@example.org\n", "u.kvs");
    ASSERT_FALSE(none);
    ASSERT_TRUE(Device::OpenURL("mailto:someone@example.org?subject=a%20b"));
    ASSERT_TRUE(Device::OpenURL("https://example.org/app"));
    EXPECT_TRUE(runner.RunText("expect-url https://example.org/app\n", "u.kvs"));
    auto wrong = runner.RunText("expect-url mailto:someone@example.org?subject=a%20b\n", "u.kvs");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.GetError().message.find("expected the last opened URL 'mailto:someone@example.org?subject=a%20b', got 'https://example.org/app'"), std::string::npos)
        << wrong.GetError().message;
    Device::SetURLOpener({});
}
