/*
 * Checks the height that TextMeasure estimates for wrapped text and the way TextHeightFitter sizes
 * a rectangle from a measured height. A measure installed through TextMeasure is shared by the
 * whole process and takes precedence over the estimate until it is removed. One test installs its
 * own to get round numbers; the others rely on the estimate.
 */
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextHeightFitter.h"
#include "engine/ui/TextMeasure.h"

#include <gtest/gtest.h>

#include <string>

using namespace Engine;

namespace {

class TextHeightFitterTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterEngineTypes(); }
    // The installed measure outlives the scene and refers to locals of its test, so it must be
    // gone before another test runs.
    void TearDown() override { TextMeasure::Remove(); }
    SceneObject& Load(const char* json)
    {
        auto loaded = SceneLoader::LoadObject(scene, scene.Root(), Json::parse(json));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        return **loaded;
    }
    Scene scene;
};

std::string Words(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += i ? " word" : "word";
    return text;
}

}

TEST_F(TextHeightFitterTest, EstimateCountsWrappedAndBrokenLines)
{
    // 10 px letters at font size 16.13 (0.62 em) make the sums easy: a four-letter word is 40 px.
    float size = 10 / 0.62f, line = 1.2f * size;
    struct Case {
        std::string text;
        float width;
        int lines;
    };
    // A space adds 5.16 px, so five words need 40 + 4 * 45.16 = 220.64 and miss 200: ten words
    // split 4, 4, 2. The 25 letters split 10, 10, 5.
    const Case cases[] = {
        { "", 500, 0 },
        { "word", 500, 1 },
        { Words(10), 0, 1 },              // no wrapping
        { Words(10), 100, 5 },            // two words a line: 40 + 5.16 + 40 < 100
        { Words(10), 200, 3 },            // four words a line: 40 + 3 * (5.16 + 40) < 200 < five
        { "a\n\nb", 500, 3 },             // an empty line between
        { std::string(25, 'x'), 100, 3 }, // a word wider than the line breaks inside
    };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ(TextMeasure::Estimate(c.text, size, false, c.width), float(c.lines) * line) << c.text << " at " << c.width;
    // Without the flag four words take 175.48 of the 180 px, so even slightly wider letters would
    // push the fourth to the next line.
    EXPECT_GT(TextMeasure::Estimate(Words(20), size, true, 180), TextMeasure::Estimate(Words(20), size, false, 180));
}

TEST_F(TextHeightFitterTest, RectangleFollowsTheTextKeepingItsTop)
{
    auto& object = Load(R"({ "name": "Text", "rect": { "anchorMin": [0, 0], "anchorMax": [1, 0], "offsetMin": [0, 260], "offsetMax": [0, 2200] },
        "components": { "Text": { "text": "x" }, "TextHeightFitter": { "padding": 100 } } })");
    auto* text = object.GetComponent<Text>();
    auto* fitter = object.GetComponent<TextHeightFitter>();
    float width = object.transform.Size().x;
    // Ten px per character makes the height depend on the text alone, while the check inside
    // proves that the fitter wraps at the rectangle's own width.
    TextMeasure::Install([&](const Text& measured, float wrapWidth) {
        EXPECT_EQ(wrapWidth, width);
        return float(measured.text.size()) * 10;
    });

    fitter->Update();
    EXPECT_FLOAT_EQ(object.transform.offsetMin.y, 260);
    // Both vertical anchors are 0, so the height is the gap between the offsets: it shrinks from
    // 1940 to 110 by moving the bottom only.
    EXPECT_FLOAT_EQ(object.transform.offsetMax.y, 260 + 10 + 100);

    // A longer text is measured again on the next update.
    text->SetText(std::string(300, 'x'));
    fitter->Update();
    EXPECT_FLOAT_EQ(object.transform.Size().y, 3000 + 100);

    // Without the installed measure the estimate takes over at once.
    TextMeasure::Remove();
    // The text is the same as at the last update, so a fitter that looked only for changed text
    // would keep the old 3100.
    fitter->Update();
    EXPECT_FLOAT_EQ(object.transform.Size().y, TextMeasure::Estimate(text->text, text->fontSize, false, width) + 100);
}

TEST_F(TextHeightFitterTest, MinimumHeightHoldsForShortTexts)
{
    auto& object = Load(R"({ "name": "Text", "rect": { "size": [400, 50] },
        "components": { "Text": { "text": "" }, "TextHeightFitter": { "minHeight": 300 } } })");
    // An empty text is estimated at 0, so the minimum decides, and it also replaces the 50 the
    // rectangle was loaded with.
    object.GetComponent<TextHeightFitter>()->Fit();
    EXPECT_FLOAT_EQ(object.transform.Size().y, 300);
}
