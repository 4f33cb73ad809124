/*
 * Renders small scenes into a software canvas and checks which region the renderer reports as
 * damaged after each frame, along with how many items and labels it drew again. The tests share
 * one pattern: a first render brings the canvas up to date, one property is changed, and a second
 * render must report damage for that change alone. LastDamage and LastFrame describe the latest
 * draw, so they are read before the next one. The closing test checks the pictures themselves,
 * comparing a canvas that repaints only damage with one repainted whole after each change.
 */
#include "SdlTestSupport.h"

#include "engine/backend/sdl/SoftwareCanvas.h"
#include "engine/scene/Time.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

using namespace Engine;
using namespace Engine::Sdl;

namespace {

constexpr int SIDE = 400;

// Shared edges count as inside. For example, 50,50 300x300 lies inside 47,47 306x306 because 350
// is at most 353 on both axes. Emptiness is not considered here, so the callers check Empty()
// separately.
bool Inside(const SDL_Rect& inner, const SDL_Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

std::string Describe(const SDL_Rect& r) { return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.w) + "x" + std::to_string(r.h); }

// The first pixel where two canvases differ, or "" when they hold the same picture.
std::string FirstDifference(const SoftwareCanvas& a, const SoftwareCanvas& b)
{
    // The loop takes its limits from the first canvas, so both must have the same size. Rows are
    // scanned from the top, each from the left, and alpha is not compared.
    for (int y = 0; y < a.Height(); ++y) {
        for (int x = 0; x < a.Width(); ++x) {
            SDL_Color p = a.PixelAt(x, y), q = b.PixelAt(x, y);
            if (p.r != q.r || p.g != q.g || p.b != q.b)
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b)
                    + " drawn in parts, " + std::to_string(q.r) + "," + std::to_string(q.g) + "," + std::to_string(q.b) + " drawn whole";
        }
    }
    return "";
}

class SceneRendererDamageTest : public ::testing::Test {
protected:
    // Each test gets a new canvas that has drawn nothing yet, so its first Render covers
    // everything and later ones can be partial. The background fills the canvas, which is why it
    // counts as one drawn item wherever damage appears.
    void SetUp() override
    {
        scene.canvasSize = { SIDE, SIDE };
        auto created = SoftwareCanvas::Create(SIDE, SIDE);
        ASSERT_TRUE(created) << created.GetError().message;
        canvas = std::move(*created);
        SdlTest::Load(scene, R"({ "name": "Background", "components": { "Image": { "color": "#101820" } } })");
    }
    // Refers to the live renderer, so what it reports changes with each Render call.
    const SceneRenderer& Renderer() { return canvas->Renderer(); }

    Scene scene;
    std::unique_ptr<SoftwareCanvas> canvas;
};

}

TEST_F(SceneRendererDamageTest, AFrameWithNoChangeDrawsNothing)
{
    SdlTest::Load(scene, R"({ "name": "Label", "rect": { "size": [300, 80] }, "components": { "Text": { "text": "Вдох" } } })");
    canvas->Render(scene);
    EXPECT_TRUE(Renderer().LastDamage().CoversAll()) << "the first frame draws everything";
    for (int frame = 0; frame < 3; ++frame) {
        // Time moves on while the scene stays the same, which shows that the clock alone causes no
        // redraw. The clock is static and keeps its advanced value after this test.
        Time::time += 0.4;
        canvas->Render(scene);
        EXPECT_TRUE(Renderer().LastDamage().Empty());
        EXPECT_EQ(Renderer().LastFrame().itemsDrawn, 0);
        EXPECT_EQ(Renderer().LastFrame().textDraws, 0);
    }
}

TEST_F(SceneRendererDamageTest, ATextChangeDamagesItsLabelOnly)
{
    // The two labels sit 240 units apart and are 80 high, so their rectangles cannot overlap and
    // damage that reached the other label would fail the bounds check.
    auto& label = SdlTest::Load(scene, R"({ "name": "Label", "rect": { "anchor": [0.5, 0], "pos": [0, 300], "size": [300, 80] },
        "components": { "Text": { "text": "4", "fontSize": 60 } } })");
    SdlTest::Load(scene, R"({ "name": "Other", "rect": { "anchor": [0.5, 0], "pos": [0, 60], "size": [300, 80] },
        "components": { "Text": { "text": "Вдох", "fontSize": 60 } } })");
    canvas->Render(scene);
    label.GetComponent<Text>()->SetText("3");
    canvas->Render(scene);
    const auto& damage = Renderer().LastDamage();
    // Checked before the bounds, since an update that was missed altogether must not count as one
    // that stayed inside the label.
    ASSERT_FALSE(damage.Empty());
    Rect world = label.transform.WorldRect();
    // Scene units equal pixels here because the scene and the canvas are both 400 by 400, so the
    // world rectangle needs no scaling before it is compared.
    SDL_Rect rect { int(world.x), int(world.y), int(world.width), int(world.height) };
    EXPECT_TRUE(Inside(damage.Bounds(), rect)) << Describe(damage.Bounds()) << " is not inside " << Describe(rect);
    // What is drawn again: the background under the label, and the label.
    EXPECT_EQ(Renderer().LastFrame().itemsDrawn, 2);
    EXPECT_EQ(Renderer().LastFrame().textDraws, 1);
}

TEST_F(SceneRendererDamageTest, AMovingRingDamagesOnlyWhatItsFillSweeps)
{
    auto& ring = SdlTest::Load(scene, R"({ "name": "Ring", "rect": { "size": [300, 300] },
        "components": { "Image": { "shape": "Ring", "ringWidth": 0.15, "fillMethod": "Radial360", "fillAmount": 0.1, "color": "#5ec8d8" } } })");
    canvas->Render(scene);
    // A 300 pixel ring centred on a 400 pixel canvas leaves 50 pixels on each side.
    SDL_Rect bounds { 50, 50, 300, 300 };
    // Each step starts from the fill the previous one left: 0.1 to 0.11, on to 0.4, back to 0,
    // then to 1. The sweep is therefore tested backwards as well as forwards, and across the
    // quarter mark at 0.25.
    struct Step {
        float fill;
        const char* what;
    } steps[] = { { 0.11f, "a frame's step at one o'clock" }, { 0.4f, "past three" }, { 0.0f, "back to the start" }, { 1.0f, "a whole turn" } };
    for (auto& step : steps) {
        SCOPED_TRACE(step.what);
        ring.GetComponent<Image>()->SetFillAmount(step.fill);
        canvas->Render(scene);
        SDL_Rect damaged = Renderer().LastDamage().Bounds();
        EXPECT_FALSE(Renderer().LastDamage().Empty());
        // Damage may spill over the ring's square by up to three pixels on each side, so the
        // allowed area is 47,47 306x306.
        EXPECT_TRUE(Inside(damaged, { bounds.x - 3, bounds.y - 3, bounds.w + 6, bounds.h + 6 })) << Describe(damaged);
    }
    // A small step damages a small part of the ring.
    ring.GetComponent<Image>()->SetFillAmount(0.26f);
    // This frame absorbs the large jump from a full ring to 0.26. Without it, the next frame's
    // damage would include that whole sweep instead of the 0.01 of a turn being measured.
    canvas->Render(scene);
    ring.GetComponent<Image>()->SetFillAmount(0.27f);
    canvas->Render(scene);
    // A hundredth of a turn may damage at most a tenth of the ring's square, which is under 9000
    // of its 90000 pixels.
    EXPECT_LT(Renderer().LastDamage().Area(), 300 * 300 / 10);
}

TEST_F(SceneRendererDamageTest, AResizeOrAForcedRedrawDamagesEverything)
{
    SdlTest::Load(scene, R"({ "name": "Panel", "rect": { "size": [100, 100] }, "components": { "Image": { "color": "#ff0000" } } })");
    canvas->Render(scene);
    // Draw is called directly so that the test can choose the viewport and see the result: true
    // when something was drawn, false when the frame was left alone.
    auto& renderer = canvas->Renderer();
    // The scene is unchanged since the first render. Only the output height differs, 200 instead
    // of 400, and that alone must invalidate the whole picture.
    EXPECT_TRUE(renderer.Draw(scene, Viewport::Fit(scene.canvasSize, { SIDE, SIDE / 2 })));
    EXPECT_TRUE(renderer.LastDamage().CoversAll()) << "a new size";
    // The same size and the same scene again give nothing to draw. This also shows that the next
    // call draws only because it is forced.
    EXPECT_FALSE(renderer.Draw(scene, Viewport::Fit(scene.canvasSize, { SIDE, SIDE / 2 })));
    EXPECT_TRUE(renderer.Draw(scene, Viewport::Fit(scene.canvasSize, { SIDE, SIDE / 2 }), SceneRenderer::Redraw::Everything));
    EXPECT_TRUE(renderer.LastDamage().CoversAll()) << "lost pixels";
}

// Every kind of change, one after the other on the widget gallery: a frame that draws only its
// damage must leave the same picture as one drawn whole.
TEST_F(SceneRendererDamageTest, DrawingOnlyTheDamageGivesTheSamePictureAsDrawingEverything)
{
    const char* source = std::getenv("KELVARA_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "KELVARA_SOURCE_DIR is not set";
    // The gallery is read with LoadFile and not through SdlTest::Load, which would have registered
    // the types itself.
    RegisterEngineTypes();
    Scene gallery;
    ASSERT_TRUE(SceneLoader::LoadFile(gallery, std::filesystem::path(source) / "tests/engine/sdl/fixtures/gallery/scenes/main.json"));
    LayoutRebuilder::RebuildAll(gallery.Root());
    // Both canvases have the same size because FirstDifference reads the same coordinates from
    // each.
    auto parts = SoftwareCanvas::Create(360, 640);
    auto whole = SoftwareCanvas::Create(360, 640);
    ASSERT_TRUE(parts && whole);
    (*parts)->Render(gallery);
    (*whole)->Render(gallery, SceneRenderer::Redraw::Everything);
    EXPECT_EQ(FirstDifference(**parts, **whole), "") << "at the start";
    // Paths are looked up on each call, so objects loaded by an earlier change can be found by a
    // later one. The path must exist and the object must carry the component asked for.
    auto object = [&](const char* path) -> SceneObject& { return *gallery.Find(path).Value(); };
    auto image = [&](const char* path) { return object(path).GetComponent<Image>(); };
    auto text = [&](const char* path) { return object(path).GetComponent<Text>(); };

    // Changes that reach across the whole canvas say so.
    constexpr bool EVERYWHERE = true;
    // The changes build on each other and their order matters: the three shapes must be loaded
    // before they fill, the dialog must be visible before it closes, and the field must hold the
    // focus before its caret can blink. For the caret, the clock moves on by the time left until
    // the next change plus a millisecond, which puts it just past the switch.
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool everywhere = false;
    } changes[] = {
        { "a ring fills a little", [&] { image("Canvas/Inhale/Fill")->SetFillAmount(0.27f); } },
        { "a ring fills past three and six", [&] { image("Canvas/Inhale/Fill")->SetFillAmount(0.8f); } },
        { "a ring starts again", [&] { image("Canvas/Inhale/Fill")->SetFillAmount(0.0f); } },
        { "a pie, a square sweep and a turned ring appear", [&] {
             // These are added under the root, so their bare names serve as paths afterwards. They
             // cover a full circle, a sweep over a rectangle that is not square, and a ring turned
             // by 40 degrees, all starting just past the quarter mark.
             SdlTest::Load(gallery, R"({ "name": "Pie", "rect": { "anchor": [0, 0], "pivot": [0, 0], "pos": [40, 1500], "size": [200, 200] },
                 "components": { "Image": { "shape": "Circle", "fillMethod": "Radial360", "fillAmount": 0.3, "color": "#e07a8f" } } })");
             SdlTest::Load(gallery, R"({ "name": "Sweep", "rect": { "anchor": [0, 0], "pivot": [0, 0], "pos": [300, 1500], "size": [200, 160] },
                 "components": { "Image": { "shape": "RoundedRect", "cornerRadius": 20, "fillMethod": "Radial360", "fillAmount": 0.3, "color": "#8f8ff0" } } })");
             SdlTest::Load(gallery, R"({ "name": "Turned", "rect": { "anchor": [0, 0], "pos": [700, 1600], "size": [220, 220], "rotation": 40 },
                 "components": { "Image": { "shape": "Ring", "ringWidth": 0.3, "fillMethod": "Radial360", "fillAmount": 0.3, "color": "#f2c46d" } } })");
         } },
        { "they fill", [&] {
             // Going from 0.3 to 0.62 takes the sweep's edge across the half-turn mark at 0.5.
             for (const char* path : { "Pie", "Sweep", "Turned" })
                 image(path)->SetFillAmount(0.62f);
         } },
        { "a bar fills", [&] { image("Canvas/Card/Bar/Fill")->SetFillAmount(0.7f); } },
        { "a bar empties", [&] { image("Canvas/Card/Bar/Fill")->SetFillAmount(0.2f); } },
        { "a counter counts", [&] { text("Canvas/Inhale/Counter")->SetText("2"); } },
        { "a caption grows longer", [&] { text("Canvas/Caption")->SetText("Задержка после выдоха"); } },
        { "a label changes colour", [&] { text("Canvas/Clock")->color = Color { 1, 0.3f, 0.3f, 1 }; } },
        { "a button moves by a fraction of a pixel", [&] { object("Canvas/Pause").transform.localPosition = { 13.5f, 7.25f }; } },
        { "a button turns", [&] { object("Canvas/Pause").transform.localRotation = 30; } },
        { "a button grows", [&] { object("Canvas/Pause").transform.localScale = { 1.2f, 1.2f }; } },
        { "a row is hidden and the list closes up", [&] { object("Canvas/Card/List/Day").SetActive(false); } },
        { "a dialog fades in", [&] { object("Canvas/Dialog").GetComponent<CanvasGroup>()->alpha = 0.6f; }, EVERYWHERE },
        { "the dialog closes", [&] { object("Canvas/Dialog").GetComponent<CanvasGroup>()->alpha = 0; }, EVERYWHERE },
        { "a card comes to the front", [&] { object("Canvas/Card").SetSiblingIndex(int(object("Canvas").Children().size()) - 1); } },
        { "a list scrolls", [&] { object("Canvas/Side").GetComponent<ScrollView>()->SetOffset({ 0, 150 }); } },
        { "a toggle goes off", [&] { object("Canvas/Card/List/Morning").GetComponent<Toggle>()->SetIsOn(false); } },
        { "a slider moves", [&] { auto* slider = object("Canvas/Card/Volume").GetComponent<Slider>(); slider->SetValue(slider->minValue + (slider->maxValue - slider->minValue) * 0.8f); } },
        { "a field takes the focus", [&] { object("Canvas/Field").GetComponent<InputField>()->Focus(); } },
        { "its caret blinks", [&] { Time::time += InputField::NextCaretChange(Time::time) + 1e-3; } },
        { "its caret blinks again", [&] { Time::time += InputField::NextCaretChange(Time::time) + 1e-3; } },
        { "a line gets a new point", [&] { object("Canvas/Chart").GetComponent<LineRenderer>()->positions.push_back({ 30, 5, 0 }); } },
        { "a copy of a ring appears", [&] { gallery.Instantiate(object("Canvas/HoldIn"), object("Canvas")).transform.localPosition = { 40, 300 }; } },
        { "a label is emptied", [&] { text("Canvas/Caption")->SetText(""); } },
        { "the keyboard focus rings a button", [&] { KeyboardFocus::Set(object("Canvas/Pause").GetComponent<Selectable>()); } },
        { "the ring moves on", [&] { KeyboardFocus::Set(object("Canvas/Card/Volume").GetComponent<Selectable>()); } },
        { "the ring goes", [&] { KeyboardFocus::Set(nullptr); } },
    };
    for (auto& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        // Hiding a row or changing a text can move other objects, so layout has to settle before
        // either canvas draws.
        LayoutRebuilder::RebuildAll(gallery.Root());
        (*parts)->Render(gallery);
        EXPECT_FALSE((*parts)->Renderer().LastDamage().Empty()) << "the change was seen";
        // Works in both directions: a local change that repaints everything fails, and so does a
        // marked one that does not. Otherwise full repaints would pass the picture comparison
        // unnoticed.
        EXPECT_EQ((*parts)->Renderer().LastDamage().CoversAll(), change.everywhere);
        (*whole)->Render(gallery, SceneRenderer::Redraw::Everything);
        EXPECT_EQ(FirstDifference(**parts, **whole), "");
    }
    // Runs while the gallery still exists. The changes above gave the focus to one of its fields,
    // and the gallery is destroyed when the test returns.
    EventSystem::Reset();
}
