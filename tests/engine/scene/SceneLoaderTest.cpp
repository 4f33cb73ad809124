/*
 * Tests loading scenes from JSON: fields, references, event bindings, definitions with overrides,
 * included files and data assets. Small component and asset types defined here give the loader an
 * enumeration, a reference, a list, an operation and asset pointers to fill. Valid scenes are
 * loaded from text into the fixture's scene and then inspected or operated; the faulty ones are
 * written to a temporary folder and must fail with a precise message and no trace in the scene.
 * The content root is shared by the whole process, so tests that move it put it back.
 */
#include "engine/assets/Resources.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

using namespace Engine;

namespace {

// The values run from 0 to 3, which is why the error cases use 4, 9 and -1 as unknown ones.
enum class Phase { Breath,
    HoldIn,
    Exhale,
    HoldOut };

}

// The names stand in the order of the enumerators and are the texts a scene may use. The unnamed
// namespace is closed before this line and reopened after it, so the macro expands at file scope.
KELVARA_ENUM_NAMES(Phase, "Breath", "HoldIn", "Exhale", "HoldOut")

namespace {

// A component with one member of each kind the loader has to convert: an enumeration, a reference
// to another object's component, a list of numbers and an operation that a binding can call.
class Rater : public Component {
public:
    Phase phase = Phase::Breath;
    // Set in JSON by the path of an object, resolved from the object that holds this component;
    // that object must have a Text, or loading fails.
    Ref<Text> label;
    std::vector<int> ratings;
    // Appends instead of storing the last value, so a test can see how often a binding ran as well
    // as what it passed.
    void Complete(int rating) { ratings.push_back(rating); }

    static void Describe(Fields<Rater>& f)
    {
        // Scenes know the operation only by the text given here, \"CompleteTraining\", and not by
        // the method's name Complete. The JSON keys likewise come from these texts.
        f.Field("phase", &Rater::phase).Field("label", &Rater::label).Field("ratings", &Rater::ratings).Operation("CompleteTraining", &Rater::Complete);
    }
};

// A data asset that may refer to another one.
class Tune : public Asset {
public:
    // Points to the asset named in the JSON without owning it, and stays null when the key is left
    // out. Two assets may name each other, which makes a cycle.
    const Tune* next = nullptr;
    Phase phase = Phase::Breath;
    std::vector<float> counts;

    static void Describe(Fields<Tune>& f) { f.Field("next", &Tune::next).Field("phase", &Tune::phase).Field("counts", &Tune::counts); }
};

// Gives the error cases a component field that names a data asset, so a fault inside the asset can
// be followed up to the object that asked for it.
class Player : public Component {
public:
    const Tune* tune = nullptr;

    static void Describe(Fields<Player>& f) { f.Field("tune", &Player::tune); }
};

// Creates the missing parent folders first, so a name such as pages/row.json can be written
// directly. An existing file is replaced, which the asset test uses to correct A.json.
void Write(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the loader opens the file.
    std::ofstream(file) << text;
}

class SceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterEngineTypes();
        // These texts are the keys used under \"components\" and the value of an asset's \"type\".
        // They must be registered before any load, since an unknown component type is an error.
        TypeRegistry::RegisterComponent<Rater>("Rater");
        TypeRegistry::RegisterComponent<Player>("Player");
        TypeRegistry::RegisterAsset<Tune>("Tune");
    }

    // Loads from text into the fixture's scene without a file on disk. Cases that import or
    // include other files go through LoadFile instead.
    Result<void> Load(const char* text) { return SceneLoader::LoadDocument(scene, Json::parse(text), "."); }

    // gtest builds a new fixture for each test, so every test starts with its own scene.
    Scene scene;
};

}

TEST_F(SceneLoaderTest, LoadsFieldsReferencesAndBindings)
{
    // The label names \"Caption\" before that child appears in the text, so references can be
    // resolved only once the whole tree exists. The button's target \"..\" is the parent, Dialog,
    // whose Rater offers the operation.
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
    // The scene asks for a fill amount of 3; it is limited to 1 and not reported as an error.
    EXPECT_EQ(hard->GetComponent<Image>()->FillAmount(), 1.0f);
    hard->GetComponent<Button>()->onClick.Invoke();
    // One click gives exactly one call with the binding's argument 2, and it has happened by the
    // time Invoke returns.
    EXPECT_EQ(rater->ratings, (std::vector<int> { 2 }));
}

TEST_F(SceneLoaderTest, DefinitionsArePlacedWithOverrides)
{
    // A use of a definition is merged with the keys beside it: children are matched by name and
    // components field by field. The \"Counter\" under \"Inhale\" therefore changes the defined
    // child and does not add a second one.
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
    // The override in \"Inhale\" must not leak into the definition, so the second use still shows
    // the defined text.
    EXPECT_EQ((*scene.Find("Exhale/Counter"))->GetComponent<Text>()->text, "0");
    auto* exhale = (*scene.Find("Exhale"))->GetComponent<Image>();
    // Only the colour was overridden, so the shape still comes from the definition. #00ff00
    // becomes 0, 1, 0, and alpha is 1 because the text gives none.
    EXPECT_EQ(exhale->shape, ImageShape::Ring);
    EXPECT_EQ(exhale->color, (Color { 0, 1, 0, 1 }));
}

// Each case is a main.json (and the other files it names); loading it fails with the message and
// leaves neither objects nor the canvas size behind.
TEST_F(SceneLoaderTest, ErrorsNameTheFileObjectComponentAndFieldAndLeaveNothingBehind)
{
    using Files = std::vector<std::pair<const char*, const char*>>;
    // A name of 5000 characters exceeds what common file systems allow, so looking for the file
    // fails in another way than for a file that is absent. It must still be reported as a missing
    // asset. The case table keeps a pointer into this string, so the string has to outlive it.
    const std::string longPath = R"({"objects": [{"name": "A", "components": {"Player": {"tune": ")" + std::string(5000, 'x') + R"("}}}]})";
    // The brackets are balanced, so the text is valid JSON and only its depth is at fault: 300
    // lists inside an object, against a limit of 256.
    const std::string deep = R"({"object": )" + std::string(300, '[') + std::string(300, ']') + "}";
    struct Case {
        // Text of main.json, the file the load starts from.
        const char* scene;
        // A part of the expected message, not the whole of it. Many start in the middle, so the
        // text before them, such as a temporary folder's path, does not matter.
        const char* message;
        // Further files as pairs of path and text, relative to the case's folder; assets go below
        // content/. A path such as content/tunes/Slow.json/inside makes Slow.json a folder, which
        // must not count as an asset.
        Files files = {};
    };
    // Numbers are chosen just outside a type: 4294967296 is 2^32 and too large for an int, 1e300
    // is too large for a float, and 18446744073709551615 is 2^64 - 1, which would turn into -1 as
    // a signed 64-bit number. The colour \"#-1-1-1\" has the right length, but its pairs are not
    // hexadecimal digits. Where a message says \"(from X)\", the faulty value stands in file X,
    // while the name in front is the scene being loaded.
    const Case cases[] = {
        // Objects.
        { R"({"objects": [{"name": "A", "components": {"Wobble": {}}}]})", "main.json: object 'A': unknown component type 'Wobble'" },
        { R"({"objects": [{"name": "A", "colour": 1}]})", "object 'A': unknown key 'colour'" },
        { R"({"objects": [{"name": 5}]})", "object '?': \"name\" is a text, got 5" },
        { R"({"objects": [{"name": ""}]})", "an object under '' has no name" },
        { R"({"objects": [{"name": "A", "id": 5}]})", "object 'A': \"id\" is a text, got 5" },
        { R"({"objects": [{"name": "A", "active": 1}]})", "object 'A': \"active\" is true or false, got 1" },
        { R"({"objects": [{"name": "A", "template": "yes"}]})", "object 'A': \"template\" is true or false, got \"yes\"" },
        { R"({"objects": [{"name": "A", "children": {"name": "B"}}]})", "object 'A': \"children\" is a list" },
        { R"({"objects": [{"name": "A", "children": [3]}]})", "object 'A': a child is an object description, got 3" },
        { R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": "C", "active": "no"}]}]}]})", "object 'A/B/C': \"active\" is true or false" },
        { R"({"objects": [{"name": "A", "components": []}]})", "object 'A': \"components\" maps type names to fields" },
        { R"({"objects": [{"name": "A", "components": {"Text": 3}}]})", "object 'A', component 'Text': expected an object of fields, got 3" },
        { R"({"objects": {"name": "A"}})", "lists its top objects in \"objects\"" },
        { R"({"canvas": [1080], "objects": []})", "scene \"canvas\": expected [x, y]" },
        // Rectangles.
        { R"({"objects": [{"name": "A", "rect": [0, 0, 10, 10]}]})", "object 'A': \"rect\" is an object" },
        { R"({"objects": [{"name": "A", "rect": {"width": 10}}]})", "object 'A', rect: unknown field 'width'" },
        { R"({"objects": [{"name": "A", "rect": {"size": [10, "x"]}}]})", "object 'A', rect 'size': expected [x, y], got [10,\"x\"]" },
        { R"({"objects": [{"name": "A", "rect": {"inset": [1, 2, 3, "4"]}}]})", "object 'A', rect 'inset': expected [left, top, right, bottom]" },
        { R"({"objects": [{"name": "A", "rect": {"rotation": "left"}}]})", "object 'A', rect, field 'rotation': expected a number" },
        { R"({"objects": [{"name": "A", "rect": {"pivot": [1e300, 0]}}]})", "object 'A', rect, field 'pivot': expected [x, y]" },
        // Field values.
        { R"({"objects": [{"name": "A", "components": {"Text": {"fontSize": "big"}}}]})", "object 'A', component 'Text', field 'fontSize': expected a number, got \"big\"" },
        { R"({"objects": [{"name": "A", "components": {"Text": {"fontSize": 1e300}}}]})", "field 'fontSize': number out of range: 1e+300" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"ratings": [1, 2.5]}}}]})", "field 'ratings': expected a whole number, got 2.5" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"ratings": [4294967296]}}}]})", "field 'ratings': number out of range: 4294967296" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"ratings": 3}}}]})", "field 'ratings': expected a list, got 3" },
        { R"({"objects": [{"name": "A", "components": {"Text": {"colour": "#fff"}}}]})", "object 'A', component 'Text': unknown field 'colour'" },
        { R"({"objects": [{"name": "A", "components": {"Image": {"color": "#-1-1-1"}}}]})", "field 'color': expected a colour \"#rrggbb\"" },
        { R"({"objects": [{"name": "A", "components": {"Image": {"color": [1, "0", 0]}}}]})", "field 'color': expected colour components as numbers" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"phase": "Sideways"}}}]})", "field 'phase': unknown value 'Sideways'" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"phase": 4}}}]})", "object 'A', component 'Rater', field 'phase': unknown value 4" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"phase": -1}}}]})", "field 'phase': unknown value -1" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"phase": 18446744073709551615}}}]})", "field 'phase': unknown value 18446744073709551615" },
        { R"({"objects": [{"name": "A", "components": {"Rater": {"phase": 1.0}}}]})", "field 'phase': expected an enumeration value, got 1.0" },
        // References and bindings.
        { R"({"objects": [{"name": "A", "components": {"Rater": {"label": "Nowhere"}}}]})", "object 'A', component 'Rater', field 'label': no object at 'Nowhere'" },
        { R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": {"Rater": {"label": "B"}}}]})", "field 'label': no Text on 'A/B'" },
        { R"({"objects": [{"name": "A", "components": {"Button": {"onClick": [{"call": "CompleteTraining", "args": ["x"]}]}, "Rater": {}}}]})", "expected a number" },
        { R"({"objects": [{"name": "A", "components": {"Button": {"onClick": [{"call": "Fly"}]}}}]})", "no component on 'A' has an operation 'Fly'" },
        { R"({"objects": [{"name": "A", "components": {"Button": {"onClick": [{"call": "Fly", "target": 3}]}}}]})", "field 'onClick': \"target\" of a binding is a text" },
        { R"({"objects": [{"name": "A", "components": {"Button": {"onClick": {"call": "Fly"}}}}]})", "field 'onClick': expected a list of bindings" },
        // Definitions, imports and includes.
        { R"({"objects": [{"use": "Missing", "name": "A"}]})", "object 'A': no definition 'Missing'" },
        { R"({"objects": [{"use": 3, "name": "A"}]})", "object 'A': \"use\" is a text, got 3" },
        { R"({"defs": {"Ring": 3}, "objects": []})", "definition 'Ring' is an object description, got 3" },
        { R"({"defs": [], "objects": []})", "\"defs\" maps names to objects" },
        { R"({"defs": {"Ring": {"name": "Ring", "components": []}}, "objects": [{"use": "Ring"}]})", "object 'Ring': \"components\" maps type names to fields" },
        { R"({"imports": "common.json", "objects": []})", "\"imports\" lists file names, got \"common.json\"" },
        { R"({"imports": ["missing.json"], "objects": []})", "cannot open scene file" },
        { R"({"objects": [{"include": true}]})", "object '?': \"include\" is a text, got true" },
        { R"({"objects": [{"include": ""}]})", "cannot open scene file" },
        { R"({"imports": [""], "objects": []})", "cannot open scene file" },
        { R"({"objects": [{"include": "pages/row.json"}]})", "main.json: object 'Row' (from pages/row.json), component 'Text', field 'fontSize': expected a number",
            { { "pages/row.json", R"({"object": {"name": "Row", "components": {"Text": {"fontSize": "big"}}}})" } } },
        { R"({"objects": [{"include": "pages/row.json"}]})", "pages/row.json: object '?': \"name\" is a text, got 7",
            { { "pages/row.json", R"({"object": {"name": 7}})" } } },
        { R"({"objects": [{"include": "pages/row.json"}]})", "pages/row.json: an included file holds one \"object\"",
            { { "pages/row.json", R"({"objects": []})" } } },
        { R"({"objects": [{"include": "pages/row.json"}]})", "pages/row.json: not valid JSON", { { "pages/row.json", R"({"object": )" } } },
        { R"({"objects": [{"include": "deep.json"}]})", "deep.json: nested more than 256 levels deep", { { "deep.json", deep.c_str() } } },
        { R"({"imports": ["common.json"], "objects": [{"use": "Row", "name": "A"}]})", "object 'A' (from common.json), component 'Rater', field 'phase': unknown value 9",
            { { "common.json", R"({"defs": {"Row": {"name": "Row", "components": {"Rater": {"phase": 9}}}}})" } } },
        // A value set over a definition is named in the file that sets it; the definition's own
        // values in the definition's file.
        { R"({"imports": ["common.json"], "objects": [{"use": "Row", "name": "A", "components": {"Rater": {"phase": 9}}}]})",
            "main.json: object 'A', component 'Rater', field 'phase': unknown value 9",
            { { "common.json", R"({"defs": {"Row": {"name": "Row", "components": {"Rater": {"phase": "Exhale", "ratings": [1]}}}}})" } } },
        { R"({"imports": ["common.json"], "objects": [{"use": "Row", "name": "A", "components": {"Rater": {"phase": "Exhale"}}}]})",
            "main.json: object 'A' (from common.json), component 'Rater', field 'ratings': expected a whole number",
            { { "common.json", R"({"defs": {"Row": {"name": "Row", "components": {"Rater": {"phase": "Breath", "ratings": [0.5]}}}}})" } } },
        { R"({"imports": ["common.json"], "objects": [{"use": "Row", "name": "A", "components": {"Text": {"fontSize": "big"}}}]})",
            "main.json: object 'A', component 'Text', field 'fontSize': expected a number",
            { { "common.json", R"({"defs": {"Row": {"name": "Row", "components": {"Rater": {}}}}})" } } },
        { R"({"imports": ["common.json"], "objects": [{"use": "Row", "name": "A", "active": "no"}]})", "main.json: object 'A': \"active\" is true or false",
            { { "common.json", R"({"defs": {"Row": {"name": "Row"}}})" } } },
        { R"({"imports": ["common.json"], "objects": [{"use": "Row", "name": "A", "rect": {"pivot": 3}}]})", "main.json: object 'A', rect, field 'pivot': expected [x, y]",
            { { "common.json", R"({"defs": {"Row": {"name": "Row", "rect": {"size": [10, 10], "pivot": [0, 0]}}}})" } } },
        { R"({"imports": ["common.json"], "objects": [{"use": "Row", "name": "A", "rect": {"pivot": [1, 1]}}]})", "main.json: object 'A' (from common.json), rect 'size': expected [x, y]",
            { { "common.json", R"({"defs": {"Row": {"name": "Row", "rect": {"size": 10}}}})" } } },
        { R"({"imports": ["common.json"], "objects": [{"use": "Row", "name": "A", "children": [{"name": "Label", "components": {"Text": {"fontSize": "big"}}}]}]})",
            "main.json: object 'A/Label', component 'Text', field 'fontSize': expected a number",
            { { "common.json", R"({"defs": {"Row": {"name": "Row", "children": [{"name": "Label", "components": {"Text": {"text": "x"}}}]}}})" } } },
        // A page file that uses a definition of another file names itself for its overrides.
        { R"({"imports": ["common.json"], "objects": [{"include": "pages/page.json"}]})",
            "main.json: object 'Page/A' (from pages/page.json), component 'Rater', field 'phase': unknown value 9",
            { { "common.json", R"({"defs": {"Row": {"name": "Row", "components": {"Rater": {"phase": "Exhale"}}}}})" },
                { "pages/page.json", R"({"object": {"name": "Page", "children": [{"use": "Row", "name": "A", "components": {"Rater": {"phase": 9}}}]}})" } } },
        // A definition of the scene's own file used by a page: its own values are the scene's.
        { R"({"defs": {"Row": {"name": "Row", "components": {"Rater": {"phase": 9}}}}, "objects": [{"include": "pages/page.json"}]})",
            "main.json: object 'Page/A', component 'Rater', field 'phase': unknown value 9",
            { { "pages/page.json", R"({"object": {"name": "Page", "children": [{"use": "Row", "name": "A", "components": {"Rater": {"ratings": [1]}}}]}})" } } },
        // Data assets named by a field.
        { R"({"objects": [{"name": "A", "components": {"Player": {"tune": "tunes/Slow"}}}]})", "object 'A', component 'Player', field 'tune': asset 'tunes/Slow' (",
            { { "content/tunes/Slow.json", R"({"type": "Tune", "phase": 9})" } } },
        { R"({"objects": [{"name": "A", "components": {"Player": {"tune": "tunes/Slow"}}}]})", "tunes/Slow.json), field 'phase': unknown value 9",
            { { "content/tunes/Slow.json", R"({"type": "Tune", "phase": 9})" } } },
        { R"({"objects": [{"name": "A", "components": {"Player": {"tune": "tunes/Slow"}}}]})", "tunes/Slow.json), field 'counts': expected a list",
            { { "content/tunes/Slow.json", R"({"type": "Tune", "counts": "many"})" } } },
        { R"({"objects": [{"name": "A", "components": {"Player": {"tune": "tunes/Slow"}}}]})", "tunes/Slow.json), field 'next': no asset 'tunes/Fast'",
            { { "content/tunes/Slow.json", R"({"type": "Tune", "next": "tunes/Fast"})" } } },
        { R"({"objects": [{"name": "A", "components": {"Player": {"tune": "tunes/Slow"}}}]})", "field 'tune': no asset 'tunes/Slow'",
            { { "content/tunes/Slow.wav/inside", "" }, { "content/tunes/Slow.json/inside", "" } } },
        { longPath.c_str(), "field 'tune': no asset 'xxx" },
        { R"({"objects": [{"name": "A", "rect": {"pivot": 3}}]})", "object 'A', rect, field 'pivot': expected [x, y], got 3" },
        { R"({"objects": [{"name": "A", "rect": {"sise": [10, 10]}}]})", "object 'A', rect: unknown field 'sise'" },
        { R"({"objects": [{"name": "A", "components": {"Text": {"enabled": 0}}}]})", "component 'Text': \"enabled\" is true or false" },
    };
    for (auto& c : cases) {
        // Declared inside the loop, so each case gets a folder of its own and finds no files of
        // the case before it.
        Testing::TemporaryFolder folder;
        // Several cases give the asset tunes/Slow different contents, and each must be judged by
        // its own file, not by what an earlier case loaded under that name.
        Resources::SetContentRoot(folder.path / "content");
        Write(folder.path / "main.json", c.scene);
        for (auto& [name, text] : c.files)
            Write(folder.path / name, text);
        Scene fresh;
        // A marker size, different from any a case asks for, so that a canvas set by a failed load
        // would show.
        fresh.canvasSize = { 1, 1 };
        // Loading from a file gives the messages their leading main.json and lets the imports and
        // includes name files beside it.
        auto loaded = SceneLoader::LoadFile(fresh, folder.path / "main.json");
        ASSERT_FALSE(loaded) << c.scene;
        EXPECT_NE(loaded.GetError().message.find(c.message), std::string::npos) << loaded.GetError().message;
        // Some faults, such as a label that leads nowhere, concern references between objects, so
        // a load that gets that far must also take its objects back.
        EXPECT_TRUE(fresh.Root().Children().empty()) << c.scene;
        EXPECT_EQ(fresh.canvasSize, (Vector2 { 1, 1 })) << c.scene;
    }
    // The root still points into the last case's folder; later tests in this process expect the
    // usual one.
    Resources::SetContentRoot("content");
}

// A failed asset takes along the assets loaded on its behalf, since they may refer to it.
TEST_F(SceneLoaderTest, AssetThatFailsLeavesNoAssetReferringToIt)
{
    Testing::TemporaryFolder folder;
    Resources::SetContentRoot(folder.path);
    // A names B before its faulty phase and B names A back, so B is loaded on A's behalf and holds
    // a pointer to an asset that then fails.
    Write(folder.path / "A.json", R"({"type": "Tune", "next": "B", "phase": 9})");
    Write(folder.path / "B.json", R"({"type": "Tune", "next": "A"})");
    ASSERT_FALSE(Resources::LoadAsset("A"));
    Write(folder.path / "A.json", R"({"type": "Tune", "next": "B", "phase": "Exhale"})");
    // Starts from B this time. Had the first attempt left B behind, its `next` would still refer
    // to the failed A instead of the corrected one.
    auto b = Resources::LoadAsset("B");
    ASSERT_TRUE(b) << b.GetError().message;
    // LoadAsset gives a pointer to the base type, so the cast is needed to reach the fields of
    // Tune.
    auto* next = dynamic_cast<const Tune*>(*b)->next;
    ASSERT_NE(next, nullptr);
    // Exhale occurs only in the rewritten A.json, so this proves that A was read again.
    EXPECT_EQ(next->phase, Phase::Exhale);
    // The cycle closes on the very object that was returned; a second copy of B would have another
    // address.
    EXPECT_EQ(next->next, *b);
    Resources::SetContentRoot("content");
}

TEST_F(SceneLoaderTest, DefinitionThatUsesItselfFailsInsteadOfRecursingForever)
{
    // Expanding \"Loop\" yields another use of \"Loop\", so it would never end by itself. The
    // loader has to stop at a depth limit and report it as an ordinary error.
    auto loaded = Load(R"({"defs": {"Loop": {"use": "Loop", "name": "L"}}, "objects": [{"use": "Loop", "name": "A"}]})");
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.GetError().message.find("too deeply"), std::string::npos);
}
