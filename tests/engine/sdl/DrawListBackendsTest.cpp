/*
 * Draws the same scenes with the SDL canvas and with the runtime's own pixel canvas and demands
 * identical pixels or identical screenshot files. The usual path is to load objects into a Scene,
 * make a pair of canvases of one size, render the scene on both and let FirstDifference look for a
 * mismatch. Types have to be registered before a scene that names them is loaded. One widget kind
 * is defined here, to show that a component which draws itself needs no support elsewhere.
 */
#include "SdlTestSupport.h"

#include "engine/backend/sdl/SdlFrontEnd.h"
#include "engine/backend/sdl/SoftwareCanvas.h"
#include "engine/render/DrawContext.h"
#include "engine/render/Fingerprint.h"
#include "engine/render/Label.h"
#include "engine/render/PixelCanvas.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace Engine;

namespace {

// A widget kind that no renderer knows: a pill with a dot and a caption, drawn by itself.
class Badge : public Component {
public:
    Color color { 0.9f, 0.4f, 0.2f, 1 };
    std::string caption = "Badge";

    void Draw(DrawContext& context) const override
    {
        if (!context.onScreen)
            return;
        // The context's alpha goes into the colour before the fingerprint is taken, so a fade
        // changes the fingerprint just as a new colour does.
        Rgba shown = Rgba::From(color, context.alpha);
        const Engine::Rect& area = context.area;
        // The fingerprint covers the two inputs of the shapes below, colour and area. Anything
        // else that comes to affect these shapes has to be added to it as well. The caption is not
        // among them, since the label is drawn separately with index 1.
        Fingerprint state;
        state.Add(shown).Add(area);
        context.Begin(*this, 0, DrawContext::Inflated(area, DrawContext::EDGE_MARGIN), state.Value());
        context.list.AddRoundedRect(area, area.height / 2, shown);
        // The dot sits half a height in from the left end, where the pill's round cap has its
        // centre. For the 300x90 badge in the middle of a 400x300 canvas the area starts at
        // 50,105, so the dot's centre is 95,150 and its radius 22.5.
        context.list.AddEllipse({ area.x + area.height / 2, area.Center().y }, { area.height / 4, area.height / 4 }, { 255, 255, 255, 200 });
        Label { caption, 36, true, false, false, TextAlignment::Center, Color { 1, 1, 1, 1 } }.Draw(context, *this, 1, area, context.alpha, false);
    }

    static void Describe(Fields<Badge>& f) { f.Field("color", &Badge::color).Field("caption", &Badge::caption); }
};

// The first pixel where the two canvases differ, or "" when they hold the same picture.
std::string FirstDifference(const Sdl::SoftwareCanvas& sdl, const PixelCanvas& runtime)
{
    // Rows go from top to bottom and each from left to right, so the report names the topmost
    // difference. The bounds come from the SDL canvas alone, so both canvases must have the same
    // size.
    for (int y = 0; y < sdl.Height(); ++y) {
        for (int x = 0; x < sdl.Width(); ++x) {
            SDL_Color p = sdl.PixelAt(x, y);
            std::uint32_t q = runtime.PixelAt(x, y);
            // The runtime packs a pixel into one integer with red in bits 16 to 23, green in 8 to
            // 15 and blue in 0 to 7. The top byte is left out of the comparison.
            if (p.r != ((q >> 16) & 0xff) || p.g != ((q >> 8) & 0xff) || p.b != (q & 0xff))
                return "at " + std::to_string(x) + "," + std::to_string(y) + ": SDL " + std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b)
                    + ", runtime " + std::to_string((q >> 16) & 0xff) + "," + std::to_string((q >> 8) & 0xff) + "," + std::to_string(q & 0xff);
        }
    }
    return "";
}

// Either pointer is null when its canvas could not be made, so tests assert them before rendering.
struct Canvases {
    std::unique_ptr<Sdl::SoftwareCanvas> sdl;
    std::unique_ptr<PixelCanvas> runtime;
};

Canvases Make(int width, int height)
{
    auto sdl = Sdl::SoftwareCanvas::Create(width, height);
    auto runtime = PixelCanvas::Create(width, height);
    // A fatal ASSERT cannot be used in a function that returns a value. The failure is recorded
    // here and the caller stops on the null pointer.
    EXPECT_TRUE(sdl && runtime);
    return { sdl ? std::move(*sdl) : nullptr, runtime ? std::move(*runtime) : nullptr };
}

}

TEST(DrawListBackendsTest, AWidgetKindAddedInOneFileDrawsInBothBackendsAlike)
{
    RegisterEngineTypes();
    TypeRegistry::RegisterComponent<Badge>("TestBadge");
    Scene scene;
    // The canvas has the size of the output, so canvas coordinates are pixel coordinates in the
    // probes below.
    scene.canvasSize = { 400, 300 };
    SdlTest::Load(scene, R"({ "name": "Background", "components": { "Image": { "color": "#101820" } } })");
    SdlTest::Load(scene, R"({ "name": "Badge", "rect": { "size": [300, 90] }, "components": { "TestBadge": { "caption": "Жёлтый 42" } } })");
    auto canvases = Make(400, 300);
    ASSERT_TRUE(canvases.sdl && canvases.runtime);
    canvases.sdl->Render(scene);
    canvases.runtime->Render(scene);
    EXPECT_EQ(FirstDifference(*canvases.sdl, *canvases.runtime), "");
    // The pill's colour shows at its left end, the dot's white over it, the caption in the middle.
    SDL_Color pill = canvases.sdl->PixelAt(200, 112);
    // Red is 0.9 of 255, about 230, and blue 0.2 of 255, about 51. The probe lies 7 pixels below
    // the pill's top edge, above the caption.
    EXPECT_GT(pill.r, 200);
    EXPECT_LT(pill.b, 80);
    // White at alpha 200 over the pill's blue of 51 gives about 200 + 11 = 211, while the bare
    // pill would stay near 51.
    EXPECT_GT(canvases.sdl->PixelAt(95, 150).b, 200) << "the dot";
    // The pill and its dot count as one item because both are added after a single Begin.
    EXPECT_EQ(canvases.runtime->List().Items().size(), 3u) << "the background, the pill and its caption";

    // A change of the new kind is damage tracked like any other.
    scene.Root().Find("Badge")->GetComponent<Badge>()->color = { 0.2f, 0.6f, 0.9f, 1 };
    // The same canvases are used again, since damage is measured against the frame they drew
    // before. It must be neither empty nor the whole canvas, and the partly redrawn pictures must
    // still agree.
    canvases.sdl->Render(scene);
    canvases.runtime->Render(scene);
    EXPECT_FALSE(canvases.sdl->Renderer().LastDamage().Empty());
    EXPECT_FALSE(canvases.sdl->Renderer().LastDamage().CoversAll());
    EXPECT_EQ(FirstDifference(*canvases.sdl, *canvases.runtime), "");
}

// Every kind of widget, text in several sizes and styles, scaled to two window sizes: the
// runtime's rasteriser and glyphs give SDL's bytes.
TEST(DrawListBackendsTest, TheWidgetGalleryDrawsTheSameInBothBackends)
{
    const char* source = std::getenv("KELVARA_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "KELVARA_SOURCE_DIR is not set";
    RegisterEngineTypes();
    Scene gallery;
    auto loaded = SceneLoader::LoadFile(gallery, std::filesystem::path(source) / "tests/engine/sdl/fixtures/gallery/scenes/main.json");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    // The first two sizes share the 9:16 shape at different scales; the third is wider than it is
    // tall.
    for (auto [width, height] : { std::pair { 1080, 1920 }, std::pair { 450, 800 }, std::pair { 1000, 700 } }) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        auto canvases = Make(width, height);
        ASSERT_TRUE(canvases.sdl && canvases.runtime);
        canvases.sdl->Render(gallery);
        canvases.runtime->Render(gallery);
        EXPECT_EQ(FirstDifference(*canvases.sdl, *canvases.runtime), "");
    }
}

TEST(DrawListBackendsTest, BothBackendsWriteTheSameScreenshotFile)
{
    RegisterEngineTypes();
    TypeRegistry::RegisterComponent<Badge>("TestBadge");
    Scene scene;
    scene.canvasSize = { 320, 200 };
    SdlTest::Load(scene, R"({ "name": "Background", "components": { "Image": { "color": "#1a2638" } } })");
    SdlTest::Load(scene, R"({ "name": "Ring", "rect": { "size": [150, 150] },
        "components": { "Image": { "shape": "Ring", "fillMethod": "Radial360", "fillAmount": 0.6, "color": "#5ec8d8" } } })");
    SdlTest::Load(scene, R"({ "name": "Badge", "rect": { "size": [220, 60] }, "components": { "TestBadge": {} } })");
    SdlTest::TempFolder folder;
    // The test does not create the "runtime" folder, so the save has to succeed with a parent
    // folder that is not there yet.
    auto sdlFile = folder.Path() / "sdl.png", runtimeFile = folder.Path() / "runtime" / "shot.png";
    ASSERT_TRUE(Sdl::SaveScreenshot(scene, sdlFile));
    // 640x400 is twice the scene's canvas in both directions. The calls without a size are
    // compared separately at the end.
    auto saved = SaveScreenshot(scene, runtimeFile, 640, 400);
    ASSERT_TRUE(saved) << saved.GetError().message;
    ASSERT_TRUE(Sdl::SaveScreenshot(scene, folder.Path() / "sdl-large.png", 640, 400));
    // Binary mode keeps the bytes as they are on platforms that translate line ends.
    auto bytes = [](const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // A file that cannot be opened reads as an empty string, so without this check two missing
    // files would compare equal.
    EXPECT_FALSE(bytes(runtimeFile).empty());
    EXPECT_EQ(bytes(runtimeFile), bytes(folder.Path() / "sdl-large.png"));
    // This overwrites the large picture, so it must come after the comparison with sdl-large.png.
    ASSERT_TRUE(SaveScreenshot(scene, runtimeFile));
    EXPECT_EQ(bytes(runtimeFile), bytes(sdlFile));
}

// Names in every script the players table may hold, each drawn by the fonts of the fallback chain
// (right to left for Arabic and Hebrew), plain and bold: both backends split the runs and place
// them alike.
TEST(DrawListBackendsTest, NamesInEveryScriptDrawTheSameInBothBackends)
{
    RegisterEngineTypes();
    Scene scene;
    scene.canvasSize = { 600, 900 };
    SdlTest::Load(scene, R"({ "name": "Background", "components": { "Image": { "color": "#101820" } } })");
    const char* names[] = { "Marina Kowalska", "Светлана Орлова", "Νίκος Παππάς", "محمد علي 42", "שלום עולם", "王小明", "さくら 山田",
        "김민준", "Anna 🌿 ❤️", "Zoë 李 محمد" };
    int row = 0;
    for (const char* name : names) {
        for (bool bold : { false, true }) {
            // Ten names in two weights make 20 rows. A step of 42 leaves 2 pixels between rows 40
            // high, and the last one gets position 20 + 42 * 19 = 818 on a canvas 900 high.
            Engine::Json object = { { "name", "Row" + std::to_string(row) },
                { "rect", { { "anchor", { 0.5, 0 } }, { "pos", { 0, 20 + 42 * row } }, { "size", { 560, 40 } } } },
                { "components", { { "Text", { { "text", name }, { "fontSize", 30 }, { "bold", bold } } } } } };
            SdlTest::Load(scene, object.dump());
            ++row;
        }
    }
    // The second size is exactly twice the first, so the glyphs are also compared at double scale.
    for (auto [width, height] : { std::pair { 600, 900 }, std::pair { 1200, 1800 } }) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        auto canvases = Make(width, height);
        ASSERT_TRUE(canvases.sdl && canvases.runtime);
        canvases.sdl->Render(scene);
        canvases.runtime->Render(scene);
        EXPECT_EQ(FirstDifference(*canvases.sdl, *canvases.runtime), "");
    }
}

// A canvas drawn at twice its size renders its text at twice the font size, not a bitmap scaled
// up: the pixels equal those of the same label laid out at the doubled size on a doubled canvas,
// in both backends.
TEST(DrawListBackendsTest, TextAtTwiceThePixelsIsTheTextAtTwiceTheFontSize)
{
    RegisterEngineTypes();
    auto scene = [](int width, int height, int fontSize) {
        auto made = std::make_unique<Scene>();
        made->canvasSize = { float(width), float(height) };
        SdlTest::Load(*made, R"({ "name": "Background", "components": { "Image": { "color": "#000000" } } })");
        // The label is as large as its canvas, so doubling the canvas and the font size doubles
        // the whole layout.
        Engine::Json label = { { "name", "Label" }, { "rect", { { "size", { width, height } } } },
            { "components", { { "Text", { { "text", "Sharp Жж λ 王 🌿" }, { "fontSize", fontSize } } } } } };
        SdlTest::Load(*made, label.dump());
        return made;
    };
    auto small = scene(300, 80, 24), doubled = scene(600, 160, 48);
    // Three pictures: the small scene on a doubled output, the doubled scene at its own size, and
    // the small scene at its own size as the source for a plain enlargement.
    auto atTwice = Make(600, 160), laidOutLarge = Make(600, 160), atOnce = Make(300, 80);
    ASSERT_TRUE(atTwice.sdl && laidOutLarge.sdl && atOnce.sdl);
    atTwice.sdl->Render(*small);
    atTwice.runtime->Render(*small);
    laidOutLarge.sdl->Render(*doubled);
    laidOutLarge.runtime->Render(*doubled);
    atOnce.sdl->Render(*small);
    int partial = 0, differences = 0, fromUpscaled = 0;
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 600; ++x) {
            std::uint8_t shown = atTwice.sdl->PixelAt(x, y).r;
            differences += shown != laidOutLarge.sdl->PixelAt(x, y).r;
            // Each backend is compared with itself here, red with red for SDL and blue with blue
            // for the runtime.
            differences += (atTwice.runtime->PixelAt(x, y) & 0xff) != (laidOutLarge.runtime->PixelAt(x, y) & 0xff);
            // Halving the coordinates gives the pixel that a plain enlargement would show: 5,7
            // comes from 2,3.
            fromUpscaled += shown != atOnce.sdl->PixelAt(x / 2, y / 2).r;
            partial += shown > 0 && shown < 255;
        }
    }
    EXPECT_EQ(differences, 0);
    // Two blank pictures would also be equal, so some partly covered pixels are required.
    EXPECT_GT(partial, 100) << "the glyphs' edges are drawn";
    // A plain enlargement would make this count 0.
    EXPECT_GT(fromUpscaled, partial / 2) << "not the small picture scaled up";
}
