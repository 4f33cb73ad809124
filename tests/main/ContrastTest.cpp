#include "app/main/AppTypes.h"
#include "engine/assets/Resources.h"
#include "engine/core/MainThread.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Device.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Contrast.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>

using Engine::Color;
using Engine::Contrast;

namespace {

std::filesystem::path SourceDir()
{
    const char* dir = std::getenv("KELVARA_SOURCE_DIR");
    return dir ? dir : ".";
}

// The canvas is 1080 wide; a portrait window of 450 x 800 shows it at this scale.
constexpr float WINDOW_SCALE = 450.0f / 1080.0f;
constexpr float SMALLEST_TEXT = 12.0f;

std::string Hex(Color c)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255)));
    return text;
}

// An image fills its rectangle (a ring, an icon alone or a partial fill does not).
bool Fills(const Engine::Image& image)
{
    if (image.color.a <= 0 || image.shape == Engine::ImageShape::Ring)
        return false;
    if (image.shape == Engine::ImageShape::Rect && image.icon != Engine::Icon::None)
        return false;
    return image.fillMethod == Engine::FillMethod::None || image.FillAmount() >= 1;
}

// Objects are drawn parent first, children in order. Every label is checked as if shown: its own
// hidden ancestors count, subtrees shown on their own elsewhere (dialogs, other pages) do not.
class SceneWalk {
public:
    struct Label {
        const Engine::SceneObject* object;
        const Engine::Text* text;
        std::size_t drawn; // images drawn before it
    };
    std::vector<const Engine::Image*> images;
    std::vector<Label> labels;

    void Visit(const Engine::SceneObject& object)
    {
        for (auto* image : object.GetComponents<Engine::Image>())
            images.push_back(image);
        for (auto* text : object.GetComponents<Engine::Text>())
            labels.push_back({ &object, text, images.size() });
        for (auto& child : object.Children())
            Visit(*child);
    }

    // A subtree with a canvas group (a page, a dialog) is shown and hidden on its own, so only
    // the label's own groups are taken to be shown with it.
    static bool Hidden(const Engine::SceneObject& object)
    {
        return !object.ActiveSelf() || object.IsTemplate() || object.GetComponent<Engine::CanvasGroup>();
    }

    static bool IsAncestorOrSelf(const Engine::SceneObject* ancestor, const Engine::SceneObject* object)
    {
        for (; object; object = object->Parent())
            if (object == ancestor)
                return true;
        return false;
    }

    // Whether `image` is drawn when `label` is shown.
    static bool DrawnWith(const Engine::Image& image, const Engine::SceneObject& label)
    {
        for (auto* object = &image.Object(); object; object = object->Parent())
            if (!IsAncestorOrSelf(object, &label) && Hidden(*object))
                return false;
        return true;
    }

    // What is behind the label's centre: the nearest opaque fill with the translucent fills above it.
    std::optional<Color> Background(const Label& label) const
    {
        auto centre = label.object->transform.WorldRect().Center();
        std::vector<const Engine::Image*> over;
        for (std::size_t i = label.drawn; i-- > 0;) {
            auto& image = *images[i];
            if (!Fills(image) || !DrawnWith(image, *label.object) || !image.Object().transform.WorldRect().Contains(centre))
                continue;
            if (image.color.a < 0.99f) {
                over.push_back(&image);
                continue;
            }
            Color colour = image.color;
            for (auto it = over.rbegin(); it != over.rend(); ++it)
                colour = Contrast::Blend((*it)->color, colour);
            return colour;
        }
        return std::nullopt;
    }
};

float WindowSize(const Engine::SceneObject& object, const Engine::Text& text)
{
    return text.fontSize * std::abs(object.transform.WorldScale().y) * WINDOW_SCALE;
}

class ContrastTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Main::RegisterAppTypes();
        Engine::Device::SetDataDirectory(data.path);
        Engine::Resources::SetContentRoot(SourceDir() / "content");
        auto loaded = Engine::SceneLoader::LoadFile(*scene, SourceDir() / "content" / "scenes" / "main.json");
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        walk.Visit(scene->Root());
        ASSERT_FALSE(walk.labels.empty());
    }
    void TearDown() override
    {
        Engine::EventSystem::Reset();
        // The scene's own end queues record writes: the scene goes first, then its writes finish
        // (and their reports reach the inbox) before the folder goes and the process ends.
        scene.reset();
        Engine::ThreadPool::Shared().WaitIdle();
        Engine::MainThread::Drain();
        Engine::Resources::SetContentRoot("content");
    }

    Testing::TemporaryFolder data { "kelvara-contrast" };
    std::unique_ptr<Engine::Scene> scene = std::make_unique<Engine::Scene>();
    SceneWalk walk;
};

}

TEST_F(ContrastTest, RatiosFollowTheWcagFormula)
{
    const Color black { 0, 0, 0, 1 }, white { 1, 1, 1, 1 }, grey { 0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1 };
    EXPECT_NEAR(Contrast::Ratio(black, white), 21.0f, 0.01f);
    EXPECT_NEAR(Contrast::Ratio(white, white), 1.0f, 0.001f);
    EXPECT_NEAR(Contrast::Ratio(grey, white), 4.48f, 0.01f);
    EXPECT_NEAR(Contrast::Ratio(white, grey), 4.48f, 0.01f);
    // Half-transparent white on black is the grey between them.
    auto half = Contrast::Blend({ 1, 1, 1, 0.5f }, black);
    EXPECT_NEAR(half.r, 0.5f, 0.001f);
    EXPECT_EQ(half.a, 1.0f);
    // The better of black and white reads on any colour.
    for (float r = 0; r <= 1; r += 0.05f)
        for (float g = 0; g <= 1; g += 0.05f)
            for (float b = 0; b <= 1; b += 0.05f) {
                Color background { r, g, b, 1 };
                EXPECT_GE(Contrast::Ratio(Contrast::ReadableOn(background), background), 4.5f) << Hex(background);
            }
}

// Large text is 24 px, or 18.7 px bold, in a 450 px wide window; it needs 3:1, all other 4.5:1.
TEST_F(ContrastTest, EveryLabelReadsOnWhatIsBehindIt)
{
    for (auto& label : walk.labels) {
        auto background = walk.Background(label);
        if (!background) {
            ADD_FAILURE() << label.object->Path() << ": nothing opaque behind it";
            continue;
        }
        float size = WindowSize(*label.object, *label.text);
        bool large = size >= 24 || (label.text->bold && size >= 18.7f);
        float needed = large ? Contrast::LARGE : Contrast::BODY;
        Color ink = Contrast::Blend(label.text->color, *background);
        float ratio = Contrast::Ratio(ink, *background);
        EXPECT_GE(ratio, needed) << label.object->Path() << ": " << Hex(ink) << " on " << Hex(*background) << " is " << ratio
                                 << ":1, " << (large ? "large" : "body") << " text needs " << needed << ":1";
    }
}

TEST_F(ContrastTest, NoLabelIsBelowTwelvePixelsInAPortraitWindow)
{
    for (auto& label : walk.labels) {
        float size = WindowSize(*label.object, *label.text);
        EXPECT_GE(size, SMALLEST_TEXT) << label.object->Path() << ": " << label.text->fontSize << " px on the canvas is " << size
                                       << " px in a 450 x 800 window";
    }
}
