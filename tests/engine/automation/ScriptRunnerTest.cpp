/*
 * Runs short scripts against small scenes and checks both what they do to the scene and what they
 * report. A script goes from the runner through the frame loop to the widgets, at a fixed 1/60 s
 * per frame, so frame counts and printed times can be compared exactly. Scenes are built from JSON
 * for each test, while the event system, speech, clipboard and URL opener are shared by the
 * process, so tests that use them set or reset that state themselves.
 */
#include "engine/automation/ScriptRunner.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Clipboard.h"
#include "engine/services/Device.h"
#include "engine/services/Speech.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace Engine;

namespace {

// A page with a label and a button that changes the label from Ready to Inhale, so a test can tell
// from the text alone whether a click happened.
class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        // The event system is static, so a widget left pressed or focused by an earlier test would
        // otherwise carry over into this one.
        EventSystem::Reset();
        auto loaded = SceneLoader::LoadDocument(scene, Json::parse(R"({"objects": [{ "name": "Page", "children": [
            { "name": "Status", "components": { "Text": { "text": "Ready" } } },
            { "name": "Go", "rect": { "size": [200, 200] }, "components": { "Image": {},
                "Button": { "onClick": [{ "target": "../Status", "call": "SetText", "args": ["Inhale"] }] } } } ] }]})"),
            ".");
        // A fatal failure in SetUp keeps the test body from running on a half-built scene.
        ASSERT_TRUE(loaded) << loaded.GetError().message;
    }
    Scene scene;
    // Holds a reference to the scene, and the runner one to the loop and `out`, so these members
    // must be declared in this order.
    FrameLoop loop { scene };
    std::ostringstream out;
    ScriptRunner runner { loop, 1.0f / 60, out };
};

}

TEST_F(ScriptRunnerTest, PressesAButtonAndExpectsTheLabel)
{
    // Uses both ways to name an object: Page/Status is a path from the root, //Go finds the object
    // by its name below it.
    auto result = runner.RunText("# a comment\nexpect-text Page/Status Ready\npress //Go\nexpect-text //Status Inhale\nwait 0.5\nexpect-visible Page\n", "t.kvs");
    EXPECT_TRUE(result) << result.GetError().message;
    // One frame before the first step, one after the press, thirty for the wait.
    EXPECT_EQ(loop.FrameCount(), 32);
}

TEST_F(ScriptRunnerTest, TheFirstStepSeesWhatTheFirstFrameShows)
{
    // Start replaces the label's Ready, so the step can only pass if a frame has run before it.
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
    // Three kinds of failure: an expectation that does not hold, an argument that is no number,
    // and a step that does not exist.
    EXPECT_FALSE(runner.RunStep("expect-hidden //Go"));
    EXPECT_FALSE(runner.RunStep("wait soon"));
    EXPECT_FALSE(runner.RunStep("jump //Go"));
}

TEST_F(ScriptRunnerTest, ExpectUrlChecksTheLastOpenedLinkWithoutOpeningIt)
{
    // The opener is shared by the whole process; RecordOnly keeps the test from starting a browser
    // or mail program, and the last line of the test takes it out again.
    Device::SetURLOpener(&Device::RecordOnly);
    auto none = runner.RunText("expect-url mailto:someone@example.org\n", "u.kvs");
    ASSERT_FALSE(none);
    ASSERT_TRUE(Device::OpenURL("mailto:someone@example.org?subject=a%20b"));
    ASSERT_TRUE(Device::OpenURL("https://example.org/app"));
    EXPECT_TRUE(runner.RunText("expect-url https://example.org/app\n", "u.kvs"));
    // The mailto link was opened too, but before the other one, and only the latest counts.
    auto wrong = runner.RunText("expect-url mailto:someone@example.org?subject=a%20b\n", "u.kvs");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.GetError().message.find("expected the last opened URL 'mailto:someone@example.org?subject=a%20b', got 'https://example.org/app'"), std::string::npos)
        << wrong.GetError().message;
    Device::SetURLOpener({});
}

// expect-spoken matches one utterance exactly and keeps what was said after it for the next
// step, so that a run of steps checks an order; a miss lists what was said.
TEST_F(ScriptRunnerTest, ExpectSpokenChecksUtterancesInTheOrderSaid)
{
    Speech::SetEnabled(true);
    // What was said is shared state, so utterances of an earlier test must not count here.
    Speech::ClearRecorded();
    Speech::Say("Inhale");
    Speech::Say("Pause, button");
    Speech::Say("Hold");
    // The first step passes over Inhale to reach its match, and Hold is still left for the second.
    EXPECT_TRUE(runner.RunText("expect-spoken Pause, button\nexpect-spoken Hold\n", "s.kvs"));
    Speech::Say("Inhale");
    Speech::Say("Exhale");
    // Finding Exhale uses up the Inhale said before it, so the second step has nothing left,
    // although Inhale was spoken.
    auto late = runner.RunText("expect-spoken Exhale\nexpect-spoken Inhale\n", "s.kvs");
    ASSERT_FALSE(late);
    EXPECT_EQ(late.GetError().message, "s.kvs:2: expect-spoken Inhale\n  expected 'Inhale' to be spoken, got nothing");
    Speech::Say("Hold after inhaling");
    // Hold is only the beginning of what was said, and that is not enough for a match.
    auto partial = runner.RunText("expect-spoken Hold\n", "s.kvs");
    ASSERT_FALSE(partial);
    EXPECT_NE(partial.GetError().message.find("got 'Hold after inhaling'"), std::string::npos) << partial.GetError().message;
    Speech::SetEnabled(false);
    Speech::ClearRecorded();
}

// text types into the field being edited, as a keyboard does, and refuses when none is.
TEST_F(ScriptRunnerTest, TheTextStepTypesOnlyIntoAFieldBeingEdited)
{
    auto none = runner.RunText("text Evening\n", "t.kvs");
    ASSERT_FALSE(none);
    EXPECT_NE(none.GetError().message.find("no field is being edited"), std::string::npos) << none.GetError().message;
    auto field = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(R"({ "name": "Name", "rect": { "size": [400, 100] },
        "components": { "Image": {}, "InputField": { "textComponent": "Text" } }, "children": [ { "name": "Text", "components": { "Text": {} } } ] })"));
    ASSERT_TRUE(field) << field.GetError().message;
    // The keys come first because text needs a field being edited, as the refusal above shows; the
    // last enter ends the edit before the label is checked.
    EXPECT_TRUE(runner.RunText("key tab\nkey enter\ntext Evening calm\nkey enter\nexpect-text //Name Evening calm\n", "t.kvs"));
}

TEST_F(ScriptRunnerTest, TheClipboardStepsPutTextThereAndCheckWhatItHolds)
{
    Clipboard::SetSystem({});
    // Emptied first, so that the refusal below does not depend on what an earlier test copied.
    Clipboard::SetText("");
    auto none = runner.RunText("expect-clipboard kelvara-pattern:v1\n", "c.kvs");
    ASSERT_FALSE(none);
    EXPECT_NE(none.GetError().message.find("expected the clipboard to hold 'kelvara-pattern:v1', got no text"), std::string::npos)
        << none.GetError().message;
    // The whole rest of the line, spaces and semicolons included.
    EXPECT_TRUE(runner.RunText("set-clipboard a b;c\nexpect-clipboard a b;c\n", "c.kvs"));
    EXPECT_EQ(Clipboard::GetText(), "a b;c");
    Clipboard::SetText("copied");
    auto wrong = runner.RunText("expect-clipboard a b;c\n", "c.kvs");
    ASSERT_FALSE(wrong);
    EXPECT_NE(wrong.GetError().message.find("got 'copied'"), std::string::npos) << wrong.GetError().message;
}

namespace {

// Changes the status label after half a second and shows `done` after one second (at 60 frames
// a second).
class Ticker : public Component {
public:
    // Both references are filled from the names in the scene document, Status and Done.
    Ref<Text> label;
    Ref<CanvasGroup> done;
    int frames = 0;
    void Update() override
    {
        // Counted before the comparisons, so the change falls in the 30th frame, at 30/60 = 0.50
        // s, and `done` shows in the 60th, at 1.00 s.
        ++frames;
        // The line break is there to show that a label of several lines is printed on one, as Hold
        // / still.
        if (frames == 30)
            label->SetText("Hold\nstill");
        if (frames == 60)
            done->alpha = 1;
    }
    static void Describe(Fields<Ticker>& f) { f.Field("label", &Ticker::label).Field("done", &Ticker::done); }
};

// A page that changes by itself as frames pass. Its Hidden label has alpha 0, so that the labels
// step has something to leave out.
class ScriptRunnerWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        // The type has to be registered before the document is loaded, because the document asks
        // for it by name.
        TypeRegistry::RegisterComponent<Ticker>("Ticker");
        auto loaded = SceneLoader::LoadDocument(scene, Json::parse(R"({"objects": [{ "name": "Page", "components": { "Ticker": { "label": "Status", "done": "Done" } }, "children": [
            { "name": "Status", "components": { "Text": { "text": "Ready" } } },
            { "name": "Hidden", "components": { "CanvasGroup": { "alpha": 0 }, "Text": { "text": "unseen" } } },
            { "name": "Done", "components": { "CanvasGroup": { "alpha": 0 } } } ] }]})"),
            ".");
        ASSERT_TRUE(loaded) << loaded.GetError().message;
    }
    Scene scene;
    FrameLoop loop { scene };
    std::ostringstream out;
    ScriptRunner runner { loop, 1.0f / 60, out };
};

}

TEST_F(ScriptRunnerWatchTest, WatchPrintsEveryChangeWithItsTimeUntilTheObjectShows)
{
    int shots = 0;
    // Stands in for drawing: it counts the calls and reports success, so no file is written.
    runner.SetScreenshotter([&](Scene&, const std::filesystem::path&, int, int) -> Result<void> {
        ++shots;
        return {};
    });
    runner.SetOutputFolder("out");
    // The 10 seconds are only a limit; the watch ends when Done shows. Each change asks for a
    // screenshot 0.25 s later, so two changes give two.
    auto result = runner.RunText("labels\nwatch //Status for 10 until //Done screenshot phase- after 0.25\nlabels Page/Status\n", "t.kvs");
    ASSERT_TRUE(result) << result.GetError().message;
    EXPECT_EQ(shots, 2);
    // The clock counts the scene's frames: the first one ran before the first step.
    EXPECT_EQ(out.str(),
        "  0.02 s  Page/Status: Ready\n"
        "  0.02 s  change 1: Ready\n"
        "  0.27 s  screenshot out/phase-01.png\n"
        "  0.50 s  change 2: Hold / still  (Ready lasted   0.48 s)\n"
        "  0.75 s  screenshot out/phase-02.png\n"
        "  1.00 s  '//Done' shown after 2 changes  (Hold / still lasted   0.50 s)\n"
        "  1.00 s  Page/Status: Hold / still\n");
}

TEST_F(ScriptRunnerWatchTest, WatchFailsWhenTheObjectDoesNotShowInTime)
{
    // Done shows only in the 60th frame, about a second in, so half a second is too short.
    auto result = runner.RunText("watch //Status for 0.5 until //Done\n", "t.kvs");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.GetError().message, "t.kvs:1: watch //Status for 0.5 until //Done\n  expected '//Done' to show within   0.50 s, it did not");
    // Each line breaks the form of the step: no duration, `when` in place of `until`, and a
    // screenshot delay without `after`.
    EXPECT_FALSE(runner.RunStep("watch //Status"));
    EXPECT_FALSE(runner.RunStep("watch //Status for 1 when //Done"));
    EXPECT_FALSE(runner.RunStep("watch //Status for 1 screenshot x 1"));
}

TEST_F(ScriptRunnerTest, ScrollMovesAScrollViewBetweenItsEnds)
{
    // The rows are 1000 high in a view of 200, so 800 can be scrolled: position 1 puts them at
    // -800 and 0.5 at -400.
    auto loaded = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(R"({ "name": "List", "rect": { "size": [100, 200] },
        "components": { "ScrollView": { "content": "Rows" } },
        "children": [ { "name": "Rows", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMax": [0, 1000] } } ] })"));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    auto* rows = *scene.Find("List/Rows");
    ASSERT_TRUE(runner.RunText("scroll //List 1\n", "t.kvs"));
    EXPECT_FLOAT_EQ(rows->transform.localPosition.y, -800);
    ASSERT_TRUE(runner.RunText("scroll //List 0.5\n", "t.kvs"));
    EXPECT_FLOAT_EQ(rows->transform.localPosition.y, -400);

    // The first position lies outside the range, the second step names an object that is only a
    // label; each has its own message.
    const std::pair<const char*, const char*> refused[] = {
        { "scroll //List 1.5\n", "a scroll position goes from 0 (top) to 1 (bottom), got 1.5" },
        { "scroll //Status 1\n", "'Page/Status' has no scroll view" },
    };
    for (auto [script, message] : refused) {
        auto result = runner.RunText(script, "t.kvs");
        ASSERT_FALSE(result) << script;
        EXPECT_NE(result.GetError().message.find(message), std::string::npos) << result.GetError().message;
    }
}

TEST_F(ScriptRunnerTest, HoldKeepsTheWidgetHeldForTheScreenshotUntilTheNextActingStep)
{
    // Taken down inside the screenshotter, because by the end of the script the widget has been
    // let go.
    const Component* heldAtShot = nullptr;
    runner.SetScreenshotter([&](Scene&, const std::filesystem::path&, int, int) -> Result<void> {
        heldAtShot = EventSystem::Pressed();
        return {};
    });
    const Component* button = (*scene.Find("//Go"))->GetComponent<Button>();
    // Still down while it is looked at: no click yet; the wait lifts it, which clicks.
    auto result = runner.RunText("hold //Go 0.5\nscreenshot held.png\nexpect-text //Status Ready\nwait 0.1\nexpect-text //Status Inhale\n", "t.kvs");
    ASSERT_TRUE(result) << result.GetError().message;
    EXPECT_EQ(heldAtShot, button);
    EXPECT_EQ(EventSystem::Pressed(), nullptr);
    // One frame before the first step, thirty held, one for the lift, six for the wait.
    EXPECT_EQ(loop.FrameCount(), 38);
    // The script's end lets go too.
    (*scene.Find("//Status"))->GetComponent<Text>()->SetText("Ready");
    // No step follows that could lift the press, so the click must come from the end of the
    // script; Inhale in the label proves that it did.
    ASSERT_TRUE(runner.RunText("hold //Go 0.2\n", "t.kvs"));
    EXPECT_EQ(EventSystem::Pressed(), nullptr);
    EXPECT_EQ((*scene.Find("//Status"))->GetComponent<Text>()->text, "Inhale");
    // No duration, one that is no number, a negative one, and an object that does not exist.
    for (const char* wrong : { "hold //Go", "hold //Go soon", "hold //Go -1", "hold //Missing 1" })
        EXPECT_FALSE(runner.RunStep(wrong)) << wrong;
}

TEST_F(ScriptRunnerTest, AScreenshotSizeReachesTheScreenshotterOrIsRefused)
{
    std::vector<std::pair<int, int>> sizes;
    runner.SetScreenshotter([&](Scene&, const std::filesystem::path&, int width, int height) -> Result<void> {
        sizes.emplace_back(width, height);
        return {};
    });
    ASSERT_TRUE(runner.RunText("screenshot a.png\nscreenshot b.png 450x800\n", "t.kvs"));
    // A step without a size passes 0 for both, which leaves the choice to the screenshotter.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>> { { 0, 0 }, { 450, 800 } }));
    // A size needs two numbers above zero and nothing after them.
    for (const char* size : { "450", "450x", "x800", "0x800", "450x800x2" }) {
        auto result = runner.RunText(std::string("screenshot c.png ") + size + "\n", "t.kvs");
        ASSERT_FALSE(result) << size;
        EXPECT_NE(result.GetError().message.find("a screenshot size is WIDTHxHEIGHT"), std::string::npos) << result.GetError().message;
    }
}

TEST_F(ScriptRunnerTest, ResizeTurnsTheSceneAndScreenshotsFollowTheWindowsShape)
{
    // Gives the scene a wide canvas to turn to; the resize steps below switch between it and the
    // tall one.
    scene.wideCanvasSize = Vector2 { 1920, 1080 };
    std::vector<std::pair<int, int>> sizes;
    runner.SetScreenshotter([&](Scene& shot, const std::filesystem::path&, int width, int height) -> Result<void> {
        // A size of 0 is replaced by the canvas size at that moment, so the list records which
        // canvas was in use when the step named no size.
        sizes.emplace_back(width ? width : int(shot.canvasSize.x), height ? height : int(shot.canvasSize.y));
        return {};
    });
    ASSERT_TRUE(runner.RunText("resize 1600 900\nscreenshot a.png\nscreenshot b.png 1280x720\nresize 450 800\nscreenshot c.png\n", "t.kvs"));
    // After resize 1600 900 the canvas is the wide 1920x1080, not the window's own pixels. A size
    // of the same shape, 1280x720, is passed on as given, and after resize 450 800 the canvas is
    // 1080x1920.
    EXPECT_EQ(sizes, (std::vector<std::pair<int, int>> { { 1920, 1080 }, { 1280, 720 }, { 1080, 1920 } }));
    EXPECT_EQ(scene.Shape(), CanvasShape::Tall);
    // A size of the other shape would need the other layout, which the scene does not show.
    struct Case {
        const char* script;
        const char* message;
    };
    // The cases share one scene and run in order: the first needs the tall shape left by the
    // script above, the second turns the scene wide before it asks for a tall picture.
    const Case cases[] = {
        { "screenshot d.png 1600x900\n", "write 'resize 1600 900' first" },
        { "resize 1600 900\nscreenshot d.png 450x800\n", "write 'resize 450 800' first" },
        { "resize 1600\n", "is not a number" },
        { "resize 0 800\n", "a window is WIDTH HEIGHT pixels" },
        { "resize 1600 900 2\n", "is not a number" },
    };
    for (auto& c : cases) {
        auto result = runner.RunText(c.script, "t.kvs");
        ASSERT_FALSE(result) << c.script;
        EXPECT_NE(result.GetError().message.find(c.message), std::string::npos) << result.GetError().message;
    }
}

namespace {

// A list taller than its view (1200 px of content in 500 px) and a slider 800 px wide.
class ScriptRunnerDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        // Drags go through the static event system, so a press left over from another test must be
        // cleared.
        EventSystem::Reset();
        // The inset takes 500 off the page's height of 1000, which leaves the list a view of 500.
        // Its rows are 1200 high, so it scrolls by at most 700.
        auto loaded = SceneLoader::LoadDocument(scene, Json::parse(R"({"objects": [{ "name": "Page", "rect": { "size": [1000, 1000] }, "children": [
            { "name": "List", "rect": { "inset": [0, 0, 0, 500] }, "components": { "ScrollView": { "content": "Rows" } }, "children": [
                { "name": "Rows", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, 1200] } } ] },
            { "name": "Volume", "rect": { "anchor": [0.5, 0.75], "size": [800, 100] }, "components": { "Slider": {} } },
            { "name": "Note", "components": { "Text": { "text": "no widget" } } } ] }]})"),
            ".");
        ASSERT_TRUE(loaded) << loaded.GetError().message;
    }
    Scene scene;
    FrameLoop loop { scene };
    std::ostringstream out;
    ScriptRunner runner { loop, 1.0f / 60, out };
};

}

TEST_F(ScriptRunnerDragTest, DragScrollsAListAndSetsASlider)
{
    // Dragging up by 300 scrolls down by 300. The drags of 5000 go far past the range and must
    // stop at its ends, 700 and 0.
    auto result = runner.RunText("expect-scroll //List top\ndrag //List 0 -300\nexpect-scroll //List 300\n"
                                 "drag //List 0 -5000\nexpect-scroll //List bottom\ndrag //List 0 5000\nexpect-scroll //List top\n"
                                 "drag //Volume 200 0\n",
        "d.kvs");
    ASSERT_TRUE(result) << result.GetError().message;
    auto* slider = (*scene.Find("//Volume"))->GetComponent<Slider>();
    // The slider is 800 wide, so 200 to the right is a quarter of it: from the middle, 0.5 +
    // 200/800 = 0.75.
    EXPECT_FLOAT_EQ(slider->Value(), 0.75f);
}

TEST_F(ScriptRunnerDragTest, ScrollAndDragFailuresSayWhatWasFound)
{
    auto wrong = runner.RunText("drag //List 0 -300\nexpect-scroll //List bottom\n", "d.kvs");
    ASSERT_FALSE(wrong);
    // The message gives the position reached and the full range, 1200 - 500 = 700, so it shows how
    // far off the step was.
    EXPECT_EQ(wrong.GetError().message, "d.kvs:2: expect-scroll //List bottom\n  expected the scroll at bottom, got 300 px of 700");
    // A single step has no script and no line, so its message comes without the d.kvs:2: prefix
    // seen above.
    auto notScroll = runner.RunStep("expect-scroll //Volume top");
    ASSERT_FALSE(notScroll);
    EXPECT_EQ(notScroll.GetError().message, "'Page/Volume' is not a scroll view");
    // Note has only a text, so there is nothing on it that a drag could press.
    auto noWidget = runner.RunStep("drag //Note 0 10");
    ASSERT_FALSE(noWidget);
    EXPECT_EQ(noWidget.GetError().message, "'Page/Note' has no widget that takes presses");
    // A drag needs two numbers; one is missing here, and the next line has a word in place of one.
    EXPECT_FALSE(runner.RunStep("drag //List 0"));
    EXPECT_FALSE(runner.RunStep("drag //List up 10"));
}
