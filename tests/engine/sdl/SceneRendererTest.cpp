/*
 * Renders small scenes with the SDL software canvas and checks single pixels, the frame's counters
 * and the fonts. The fixture keeps a square scene and a canvas of the same size, so one canvas
 * unit is one pixel and expected positions can be worked out by hand. Tests load objects over a
 * black background, render, and compare probes with Near. Tables of cases use a new scene for each
 * case but share the fixture's canvas.
 */
#include "SdlTestSupport.h"

#include "engine/backend/sdl/FontLibrary.h"
#include "engine/backend/sdl/SoftwareCanvas.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollView.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

using namespace Engine;
using namespace Engine::Sdl;

namespace {

// Side of the square test canvas, used for the scene and for the output alike, which keeps the
// scale at 1.
constexpr int SIDE = 400;

struct Rgb {
    int r, g, b;
};

std::string Describe(SDL_Color c) { return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")"; }

// Compares channel by channel and ignores alpha. The default tolerance absorbs rounding in
// blending, such as 127 or 128 for half of 255.
bool Near(SDL_Color actual, Rgb expected, int tolerance = 6)
{
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance && std::abs(actual.b - expected.b) <= tolerance;
}

// A point on a circle around the canvas centre, `turn` clockwise from twelve o'clock.
SDL_Point OnClock(float turn, float radius)
{
    // The sine goes to x and the negated cosine to y because y grows downwards. A turn of 0.25 at
    // radius 135 gives 335,200, which is three o'clock.
    float angle = turn * 2 * std::numbers::pi_v<float>;
    return { int(std::lround(SIDE / 2 + std::sin(angle) * radius)), int(std::lround(SIDE / 2 - std::cos(angle) * radius)) };
}

class SceneRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene.canvasSize = { SIDE, SIDE };
        auto created = SoftwareCanvas::Create(SIDE, SIDE);
        // A fatal failure in SetUp keeps the test body from running, so tests can use the canvas
        // without checking it.
        ASSERT_TRUE(created) << created.GetError().message;
        canvas = std::move(*created);
    }

    // Draws the object over a black background filling the canvas.
    void Draw(const std::string& object)
    {
        // With a black background, a black probe means that nothing was drawn there. The objects
        // are added to the fixture's scene, so a second call in one test would draw over those of
        // the first.
        SdlTest::Load(scene, R"({ "name": "Background", "components": { "Image": { "color": "#000000" } } })");
        SdlTest::Load(scene, object);
        canvas->Render(scene);
    }

    Scene scene;
    std::unique_ptr<SoftwareCanvas> canvas;
};

constexpr Rgb BLACK { 0, 0, 0 };
constexpr Rgb RED { 255, 0, 0 };
constexpr Rgb GREEN { 0, 255, 0 };
constexpr Rgb BLUE { 0, 0, 255 };

// The radius is 150 and the ring's width is 0.2 of it, 30 pixels. A quarter of the fill ends at
// three o'clock.
const char* QUARTER_RING = R"({ "name": "Ring", "rect": { "size": [300, 300] },
    "components": { "Image": { "shape": "Ring", "ringWidth": 0.2, "color": "#ff0000",
                               "fillMethod": "Radial360", "fillAmount": 0.25 } } })";

}

TEST_F(SceneRendererTest, QuarterRingIsColouredFromTwelveToThreeOClockOnly)
{
    Draw(QUARTER_RING);
    // The band runs from radius 120 to 150; probes sit in its middle.
    struct Probe {
        float turn;
        Rgb expected;
        const char* where;
    } probes[] = {
        { 0.02f, RED, "just after twelve" },
        { 0.125f, RED, "half past one" },
        { 0.23f, RED, "just before three" },
        { 0.3f, BLACK, "after three" },
        { 0.5f, BLACK, "six" },
        { 0.75f, BLACK, "nine" },
        { 0.98f, BLACK, "just before twelve" },
    };
    for (auto& probe : probes) {
        // Radius 135 is the middle of the band, 15 pixels from either edge, so smoothed edge
        // pixels do not disturb the probe.
        SDL_Point point = OnClock(probe.turn, 135);
        SDL_Color actual = canvas->PixelAt(point.x, point.y);
        EXPECT_TRUE(Near(actual, probe.expected)) << probe.where << ": got " << Describe(actual);
    }
    // The direction lies within the filled quarter, so black here comes from the hole and not from
    // the fill amount.
    SDL_Point insideHole = OnClock(0.125f, 90);
    EXPECT_TRUE(Near(canvas->PixelAt(insideHole.x, insideHole.y), BLACK)) << "the ring's hole stays empty";
}

TEST_F(SceneRendererTest, ProbesOfVisibilityOrderClippingAndFills)
{
    // Each case is one object over the black background, with one pixel that tells the right
    // behaviour from the wrong one. Several come in pairs, one probe inside the visible part and
    // one outside.
    struct Case {
        const char* name;
        const char* object;
        // Sizes are centred on 200,200. The 200x200 scroll view therefore ends at y 300 and is
        // probed at 290 and 310, while its content would run on to 700. The input field ends at x
        // 300, and its child, 400 wide, would reach the probe at 350. The circle's corner probe at
        // 60,60 is inside its rectangle but about 198 from the centre, beyond the radius of 150.
        SDL_Point probe;
        // Faded white over black gives the alpha times 255: 128 at 0.5, and 64 for two nested
        // groups of 0.5, which make 0.25.
        Rgb expected;
    } cases[] = {
        { "a canvas group at zero alpha hides its subtree",
            R"({ "name": "Hidden", "components": { "CanvasGroup": { "alpha": 0 } },
               "children": [ { "name": "Panel", "components": { "Image": { "color": "#00ff00" } } } ] })",
            { 200, 200 }, BLACK },
        { "the alpha of a canvas group fades its subtree",
            R"({ "name": "Half", "components": { "CanvasGroup": { "alpha": 0.5 } },
               "children": [ { "name": "Panel", "components": { "Image": { "color": "#ffffff" } } } ] })",
            { 200, 200 }, { 128, 128, 128 } },
        { "the alphas of nested canvas groups multiply",
            R"({ "name": "Outer", "components": { "CanvasGroup": { "alpha": 0.5 } },
               "children": [ { "name": "Inner", "components": { "CanvasGroup": { "alpha": 0.5 } },
                 "children": [ { "name": "Panel", "components": { "Image": { "color": "#ffffff" } } } ] } ] })",
            { 200, 200 }, { 64, 64, 64 } },
        { "an inactive object is not drawn",
            R"({ "name": "Off", "active": false, "components": { "Image": { "color": "#00ff00" } } })",
            { 200, 200 }, BLACK },
        { "a template is not drawn",
            R"({ "name": "Row", "template": true, "components": { "Image": { "color": "#00ff00" } } })",
            { 200, 200 }, BLACK },
        { "a child is drawn over its parent",
            R"({ "name": "Parent", "components": { "Image": { "color": "#ff0000" } },
               "children": [ { "name": "Child", "rect": { "size": [100, 100] }, "components": { "Image": { "color": "#0000ff" } } } ] })",
            { 200, 200 }, BLUE },
        { "a later sibling is drawn over an earlier one",
            R"({ "name": "Group", "children": [
               { "name": "First", "components": { "Image": { "color": "#ff0000" } } },
               { "name": "Second", "rect": { "size": [100, 100] }, "components": { "Image": { "color": "#00ff00" } } } ] })",
            { 200, 200 }, GREEN },
        { "a scroll view shows its content inside its rectangle",
            R"({ "name": "Scroll", "rect": { "size": [200, 200] }, "components": { "ScrollView": { "content": "Content" } },
               "children": [ { "name": "Content", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, 600] },
                               "components": { "Image": { "color": "#00ff00" } } } ] })",
            { 200, 290 }, GREEN },
        { "a scroll view clips its content to its rectangle",
            R"({ "name": "Scroll", "rect": { "size": [200, 200] }, "components": { "ScrollView": { "content": "Content" } },
               "children": [ { "name": "Content", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 0], "offsetMax": [0, 600] },
                               "components": { "Image": { "color": "#00ff00" } } } ] })",
            { 200, 310 }, BLACK },
        { "an input field keeps what it holds inside its rectangle",
            R"({ "name": "Field", "rect": { "size": [200, 80] }, "components": { "InputField": {} },
               "children": [ { "name": "Wide", "rect": { "size": [400, 80] }, "components": { "Image": { "color": "#00ff00" } } } ] })",
            { 350, 200 }, BLACK },
        { "a horizontal fill shows its left share",
            R"({ "name": "Bar", "rect": { "size": [400, 100] },
               "components": { "Image": { "color": "#ff0000", "fillMethod": "Horizontal", "fillAmount": 0.5 } } })",
            { 100, 200 }, RED },
        { "a horizontal fill hides the rest",
            R"({ "name": "Bar", "rect": { "size": [400, 100] },
               "components": { "Image": { "color": "#ff0000", "fillMethod": "Horizontal", "fillAmount": 0.5 } } })",
            { 300, 200 }, BLACK },
        { "a half-filled radial circle covers its right half",
            R"({ "name": "Pie", "rect": { "size": [300, 300] },
               "components": { "Image": { "shape": "Circle", "color": "#ff0000", "fillMethod": "Radial360", "fillAmount": 0.5 } } })",
            { 260, 200 }, RED },
        { "a half-filled radial circle leaves its left half",
            R"({ "name": "Pie", "rect": { "size": [300, 300] },
               "components": { "Image": { "shape": "Circle", "color": "#ff0000", "fillMethod": "Radial360", "fillAmount": 0.5 } } })",
            { 140, 200 }, BLACK },
        { "a circle leaves the corners of its rectangle",
            R"({ "name": "Dot", "rect": { "size": [300, 300] }, "components": { "Image": { "shape": "Circle", "color": "#ff0000" } } })",
            { 60, 60 }, BLACK },
        { "a button that takes no input is dimmed",
            R"({ "name": "Off", "components": { "Image": { "color": "#ffffff" }, "Button": { "interactable": false } } })",
            { 200, 200 }, { 128, 128, 128 } },
        { "a line renderer draws its polyline",
            R"({ "name": "Line", "components": { "LineRenderer": { "width": 10, "color": "#00ff00",
               "positions": [[0, 200, 0], [400, 200, 0]] } } })",
            { 200, 200 }, GREEN },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new scene keeps earlier cases out of the picture. The canvas is the same one
        // throughout, so each render also has to replace what the previous case left on it.
        Scene fresh;
        fresh.canvasSize = { SIDE, SIDE };
        SdlTest::Load(fresh, R"({ "name": "Background", "components": { "Image": { "color": "#000000" } } })");
        SdlTest::Load(fresh, testCase.object);
        canvas->Render(fresh);
        SDL_Color actual = canvas->PixelAt(testCase.probe.x, testCase.probe.y);
        EXPECT_TRUE(Near(actual, testCase.expected)) << "got " << Describe(actual);
    }
}

TEST_F(SceneRendererTest, EdgesAreAntiAliasedByTheShareOfEachPixelCovered)
{
    // The panel's left edge runs through the middle of column 100, its top edge a quarter into row 50.
    Draw(R"({ "name": "Panel", "rect": { "anchor": [0, 0], "pivot": [0, 0], "pos": [100.5, 50.75], "size": [200, 200] },
              "components": { "Image": { "color": "#ffffff" } } })");
    // Half of column 100 is covered, 0.5 * 255 = 128. Row 50 is covered by a quarter, which gives
    // 64, and the corner pixel by 0.5 * 0.25 = 0.125, which gives 32.
    EXPECT_NEAR(canvas->PixelAt(100, 150).r, 128, 6);
    EXPECT_NEAR(canvas->PixelAt(200, 50).r, 64, 6);
    EXPECT_NEAR(canvas->PixelAt(100, 50).r, 32, 6) << "a corner pixel counts both shares";
    // The neighbours are exact: column 101 is fully covered and column 99 not at all, so the
    // smoothing must not spread beyond the pixel that the edge crosses.
    EXPECT_EQ(canvas->PixelAt(101, 150).r, 255);
    EXPECT_EQ(canvas->PixelAt(99, 150).r, 0);
    // A circle's outline crosses pixels in between too: some are neither background nor fill.
    Scene round;
    round.canvasSize = { SIDE, SIDE };
    SdlTest::Load(round, R"({ "name": "Dot", "rect": { "size": [301, 301] }, "components": { "Image": { "shape": "Circle", "color": "#ffffff" } } })");
    canvas->Render(round);
    // Row 120 cuts the outline twice, near x 72 and x 328, so at least one partly covered pixel is
    // expected on each side. The limits of 10 and 245 leave out pixels that are nearly background
    // or nearly fill.
    int between = 0;
    for (int x = 0; x < SIDE; ++x) {
        int value = canvas->PixelAt(x, 120).r;
        between += value > 10 && value < 245 ? 1 : 0;
    }
    EXPECT_GE(between, 2);
}

TEST_F(SceneRendererTest, CanvasIsFittedIntoAnOutputOfAnotherShapeWithBars)
{
    // The scale is the smaller of 800/400 and 400/400, so the canvas keeps its size and leaves 200
    // pixels on either side.
    auto wide = SoftwareCanvas::Create(800, 400);
    ASSERT_TRUE(wide);
    SdlTest::Load(scene, R"({ "name": "Panel", "components": { "Image": { "color": "#ff0000" } } })");
    (*wide)->Render(scene);
    // The square canvas fills the middle 400 pixels; the sides show the bars.
    EXPECT_TRUE(Near((*wide)->PixelAt(400, 200), RED));
    // x 100 is in the middle of the left bar. No object covers it, so the renderer's own bar
    // colour must show, and the tolerance is down to 1.
    SDL_Color bar = (*wide)->PixelAt(100, 200);
    EXPECT_TRUE(Near(bar, { SceneRenderer::BARS.r, SceneRenderer::BARS.g, SceneRenderer::BARS.b }, 1)) << Describe(bar);
}

TEST_F(SceneRendererTest, CyrillicAndBoldLabelsRenderGlyphs)
{
    for (bool bold : { false, true }) {
        SCOPED_TRACE(bold ? "bold" : "regular");
        Scene fresh;
        fresh.canvasSize = { SIDE, SIDE };
        SdlTest::Load(fresh, R"({ "name": "Background", "components": { "Image": { "color": "#000000" } } })");
        // The JSON is put together from pieces so that the bold flag can vary; the closing braces
        // come after the flag.
        SdlTest::Load(fresh, std::string(R"({ "name": "Label", "rect": { "size": [400, 200] },
            "components": { "Text": { "text": "Жёлтый", "fontSize": 80, "color": "#ffffff", "bold": )")
                + (bold ? "true" : "false") + "} } }");
        canvas->Render(fresh);
        // The starting values are the wrong way round so that the first lit pixel sets both. A
        // blank label would leave 400 and 0, which pass the centring check below as 400 against
        // 399, so the count of lit pixels is what catches it.
        int lit = 0, leftmost = SIDE, rightmost = 0;
        // The label is 200 high in the middle of the canvas, which is rows 100 to 299.
        for (int y = 100; y < 300; ++y) {
            for (int x = 0; x < SIDE; ++x) {
                if (canvas->PixelAt(x, y).r > 128) {
                    ++lit;
                    leftmost = std::min(leftmost, x);
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        EXPECT_GT(lit, 2000) << "the glyphs cover part of the label";
        // Centred: the margins on both sides are about the same.
        EXPECT_NEAR(leftmost, SIDE - 1 - rightmost, 6);
    }
}

TEST_F(SceneRendererTest, TheFontsCoverCyrillic)
{
    FontLibrary fonts;
    for (auto style : { FontStyle::Regular, FontStyle::Bold }) {
        TTF_Font* font = fonts.Get(40, style);
        // A fatal check, because the font is handed to SDL_ttf next.
        ASSERT_NE(font, nullptr);
        // The letters are looked up in the returned font itself, so one that is missing there
        // fails for that style.
        for (Uint32 codePoint : { U'Ж', U'ё', U'Ї', U'щ', U'A' })
            EXPECT_TRUE(TTF_GlyphIsProvided32(font, codePoint)) << "U+" << std::hex << codePoint;
    }
}

TEST_F(SceneRendererTest, UnchangedFrameRendersNoNewText)
{
    SdlTest::Load(scene, R"({ "name": "Label", "components": { "Text": { "text": "Вдох" } } })");
    canvas->Render(scene);
    // The number of texts held after the first frame, which has rendered the label.
    std::size_t cached = canvas->Renderer().Texts().Size();
    // Redrawing everything makes the renderer draw the label again although nothing changed. An
    // unchanged size then means that the stored text was reused, and the count of one text draw
    // shows that it was not skipped.
    canvas->Render(scene, SceneRenderer::Redraw::Everything);
    EXPECT_EQ(canvas->Renderer().Texts().Size(), cached);
    EXPECT_EQ(canvas->Renderer().LastFrame().textDraws, 1);
}

TEST_F(SceneRendererTest, RowsOutsideAScrollViewAreNotDrawn)
{
    auto& list = SdlTest::Load(scene, R"({ "name": "List", "components": { "ScrollView": { "content": "Rows" } },
      "children": [ { "name": "Rows", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0] },
                      "components": { "VerticalLayoutGroup": { "fitContent": true } } } ] })");
    SceneObject& rows = *list.Find("Rows");
    // 40 rows of 100 pixels make 4000 pixels of content behind a view of 400.
    for (int i = 0; i < 40; ++i) {
        auto& row = rows.AddChild("Row" + std::to_string(i));
        // The right anchor at 1 stretches the row over the full width, and the offset below gives
        // it a height of 100; the layout group sets where it goes.
        row.transform.anchorMax = { 1, 0 };
        row.transform.offsetMax = { 0, 100 };
        // Even rows are red and odd ones green, so a probe's colour tells neighbouring rows apart.
        row.AddComponent<Image>().color = i % 2 ? Color { 0, 1, 0, 1 } : Color { 1, 0, 0, 1 };
        row.AddComponent<Text>().text = std::to_string(i);
    }
    // The layout places the rows and fits the content's height to them, so it has to run before
    // the view is scrolled over that content.
    LayoutRebuilder::RebuildAll(scene.Root());
    // The view now shows content from y 150 to 550.
    list.GetComponent<ScrollView>()->SetOffset({ 0, 150 });
    canvas->Render(scene);

    // Rows 1 to 5 overlap the view (row 1 only its lower half, row 5 its upper half); the root,
    // the list and its content are the other objects walked.
    const auto& stats = canvas->Renderer().LastFrame();
    EXPECT_EQ(stats.objects, 3 + 5);
    // Each row holds one text, so this counts the rows that were drawn.
    EXPECT_EQ(stats.textDraws, 5);
    // A probe's content position is its y plus the offset: 20 + 150 = 170 is in row 1, 380 + 150 =
    // 530 in row 5, and 100 + 150 = 250 in row 2.
    EXPECT_TRUE(Near(canvas->PixelAt(200, 20), GREEN)) << "row 1 at the top";
    EXPECT_TRUE(Near(canvas->PixelAt(200, 380), GREEN)) << "row 5 at the bottom";
    EXPECT_TRUE(Near(canvas->PixelAt(200, 100), RED)) << "row 2";

    // A normalised y of 1 is the end of the content, an offset of 4000 - 400 = 3600. The view then
    // starts exactly at row 36 and holds rows 36 to 39, four instead of five. The probe at y 380
    // falls on 3980, in row 39.
    list.GetComponent<ScrollView>()->SetNormalizedPosition({ 0, 1 });
    canvas->Render(scene);
    EXPECT_EQ(canvas->Renderer().LastFrame().textDraws, 4);
    EXPECT_TRUE(Near(canvas->PixelAt(200, 380), GREEN)) << "row 39 at the bottom";
}

TEST_F(SceneRendererTest, TheWidgetGalleryLoadsAndDrawsEveryKindOfWidget)
{
    // The gallery is read from the source tree, so the test is skipped when the variable does not
    // say where that is.
    const char* source = std::getenv("KELVARA_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "KELVARA_SOURCE_DIR is not set";
    // The gallery names components by type, so the engine's types must be registered before it is
    // loaded.
    RegisterEngineTypes();
    Scene gallery;
    auto loaded = SceneLoader::LoadFile(gallery, std::filesystem::path(source) / "tests/engine/sdl/fixtures/gallery/scenes/main.json");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    // The fixture's square canvas is not used here; the gallery gets a tall one of its own.
    auto full = SoftwareCanvas::Create(1080, 1920);
    ASSERT_TRUE(full);
    (*full)->Render(gallery);
    const auto& stats = (*full)->Renderer().LastFrame();
    // These are lower bounds, so widgets can be added to the gallery without changing the numbers,
    // while a part that stops being drawn can still push a count below them.
    EXPECT_GT(stats.objects, 60);
    EXPECT_GE(stats.textDraws, 18);
    // The hidden dialog's red card never shows.
    for (int y = 700; y < 1200; y += 50)
        EXPECT_LT((*full)->PixelAt(540, y).r, 200) << "at y " << y;
}
