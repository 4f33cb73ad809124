#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

using namespace Engine;

namespace {

enum class Phase { Breath, HoldIn, Exhale, HoldOut };

}

KELVARA_ENUM_NAMES(Phase, "Breath", "HoldIn", "Exhale", "HoldOut")

namespace {

class Rater : public Component {
public:
    Phase phase = Phase::Breath;
    Ref<Text> label;
    std::vector<int> ratings;
    void Complete(int rating) { ratings.push_back(rating); }

    static void Describe(Fields<Rater>& f)
    {
        f.Field("phase", &Rater::phase).Field("label", &Rater::label).Operation("CompleteTraining", &Rater::Complete);
    }
};

class SceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        TypeRegistry::RegisterComponent<Rater>("Rater");
    }

    Result<void> Load(const char* text) { return SceneLoader::LoadDocument(scene, Json::parse(text), "."); }

    Scene scene;
};

}

TEST_F(SceneLoaderTest, LoadsFieldsReferencesAndBindings)
{
    auto loaded = Load(R"({
      "objects": [{
        "name": "Dialog",
        "components": { "Rater": { "phase": "Exhale", "label": "Caption" } },
        "children": [
          { "name": "Caption", "components": { "Text": { "text": "Привет" } } },
          { "name": "Hard", "components": { "Image": { "fillAmount": 3 },
              "Button": { "onClick": [{ "target": "..", "call": "CompleteTraining", "args": [2] }] } } }
        ]
      }]
    })");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    auto* rater = (*scene.Find("Dialog"))->GetComponent<Rater>();
    EXPECT_EQ(rater->phase, Phase::Exhale);
    ASSERT_NE(rater->label, nullptr);
    EXPECT_EQ(rater->label->text, "Привет");
    auto* hard = *scene.Find("Dialog/Hard");
    EXPECT_EQ(hard->GetComponent<Image>()->FillAmount(), 1.0f);
    hard->GetComponent<Button>()->onClick.Invoke();
    EXPECT_EQ(rater->ratings, (std::vector<int> { 2 }));
}

TEST_F(SceneLoaderTest, DefinitionsArePlacedWithOverrides)
{
    auto loaded = Load(R"({
      "defs": { "Ring": { "name": "Ring", "components": { "Image": { "shape": "Ring", "color": "#ff0000" } },
                          "children": [ { "name": "Counter", "components": { "Text": { "text": "0" } } } ] } },
      "objects": [
        { "use": "Ring", "name": "Inhale", "children": [ { "name": "Counter", "components": { "Text": { "text": "4" } } } ] },
        { "use": "Ring", "name": "Exhale", "components": { "Image": { "color": "#00ff00" } } }
      ]
    })");
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    EXPECT_EQ((*scene.Find("Inhale/Counter"))->GetComponent<Text>()->text, "4");
    EXPECT_EQ((*scene.Find("Exhale/Counter"))->GetComponent<Text>()->text, "0");
    auto* exhale = (*scene.Find("Exhale"))->GetComponent<Image>();
    EXPECT_EQ(exhale->shape, ImageShape::Ring);
    EXPECT_EQ(exhale->color, (Color { 0, 1, 0, 1 }));
}

TEST_F(SceneLoaderTest, ErrorsNameTheObjectAndFieldAndLeaveTheSceneEmpty)
{
    struct Case {
        const char* scene;
        const char* message;
    };
    const Case cases[] = {
        { R"({"objects": [{"name": "A", "components": {"Wobble": {}}}]})", "object 'A': unknown component type 'Wobble'" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"label": "Nowhere"}}}]})", "object 'A', component 'Rater', field 'label': no object at 'Nowhere'" },
        { R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": {"Rater": {"label": "B"}}}]})", "field 'label': no Text on 'A/B'" },
        { R"({"objects": [{"name": "A", "components": {"Text": {"fontSize": "big"}}}]})", "field 'fontSize': expected a number" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"phase": "Sideways"}}}]})", "field 'phase': unknown value 'Sideways'" },
        { R"({"objects": [{"name": "A", "components": {"Text": {"colour": "#fff"}}}]})", "unknown field 'colour'" },
        { R"({"objects": [{"name": "A", "components": {"Button": {"onClick": [{"call": "CompleteTraining", "args": ["x"]}]}, "Rater": {}}}]})", "expected a number" },
        { R"({"objects": [{"name": "A", "components": {"Button": {"onClick": [{"call": "Fly"}]}}}]})", "no component on 'A' has an operation 'Fly'" },
        { R"({"objects": [{"use": "Missing", "name": "A"}]})", "no definition 'Missing'" },
        { R"({"objects": [{"name": "A", "rect": {"pivot": 3}}]})", "object 'A', rect, field 'pivot': expected [x, y], got 3" },
        { R"({"objects": [{"name": "A", "rect": {"sise": [10, 10]}}]})", "object 'A', rect: unknown field 'sise'" },
        { R"({"objects": [{"name": "A", "components": {"Text": {"enabled": 0}}}]})", "component 'Text': \"enabled\" is true or false" },
    };
    for (auto& c : cases) {
        auto loaded = Load(c.scene);
        ASSERT_FALSE(loaded) << c.scene;
        EXPECT_NE(loaded.GetError().message.find(c.message), std::string::npos) << loaded.GetError().message;
        EXPECT_TRUE(scene.Root().Children().empty()) << c.scene;
    }
}

TEST_F(SceneLoaderTest, DefinitionThatUsesItselfFailsInsteadOfRecursingForever)
{
    auto loaded = Load(R"({"defs": {"Loop": {"use": "Loop", "name": "L"}}, "objects": [{"use": "Loop", "name": "A"}]})");
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.GetError().message.find("too deeply"), std::string::npos);
}
