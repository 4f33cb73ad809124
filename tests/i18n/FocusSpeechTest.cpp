/*
 * Loads a page of nine widgets, gives some of them a value or a name in code, and compares the
 * sentence that FocusSpeech::Describe builds for each with the expected Russian one. A name comes
 * from a child Text, from a SpokenLabel's text asset or from NameRow, and the kind or state of the
 * widget follows it. Text assets are looked up under the content root, which is shared by the
 * process, so it is pointed at the source tree before loading and set back at the end.
 */
#include "app/i18n/FocusSpeech.h"
#include "app/i18n/I18nModule.h"
#include "app/i18n/SpokenLabel.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <filesystem>

// What the self-voicing says of each kind of widget, in the display language of this binary
// (Russian: it runs on a Ukrainian device, see TranslateTest.cpp).
namespace {

// Without the environment variable the current directory is used, so a run by hand has to start in
// the source root.
std::filesystem::path SourceDir()
{
    const char* dir = std::getenv("KELVARA_SOURCE_DIR");
    return dir ? dir : ".";
}

// In a SpokenLabel, "data" names the text asset to say, "bound" leaves the name to be given in
// code, and "showsValue" adds the child's text after the name, as in "Единица, минуты".
constexpr const char* WIDGETS = R"({ "name": "Page", "children": [
    { "name": "Labelled", "components": { "Image": {}, "Button": {} }, "children": [ { "name": "Label", "components": { "Text": { "text": "Начать" } } } ] },
    { "name": "Icon", "components": { "Image": {}, "Button": {}, "SpokenLabel": { "data": "texts/SpeakPlay" } } },
    { "name": "Box", "components": { "Toggle": {} }, "children": [ { "name": "Label", "components": { "Text": { "text": "Напоминание 1" } } } ] },
    { "name": "Radio", "components": { "Toggle": { "look": "Radio" } }, "children": [ { "name": "Label", "components": { "Text": { "text": "Дерево" } } } ] },
    { "name": "Volume", "components": { "Slider": {}, "SpokenLabel": { "data": "texts/SpeakVolume" } } },
    { "name": "Field", "components": { "Image": {}, "InputField": { "textComponent": "Text" }, "SpokenLabel": { "data": "texts/PatternName" } },
      "children": [ { "name": "Text", "components": { "Text": {} } } ] },
    { "name": "Unnamed", "components": { "Image": {}, "InputField": { "textComponent": "Text" } }, "children": [ { "name": "Text", "components": { "Text": {} } } ] },
    { "name": "Row", "components": { "Image": {}, "Button": {}, "SpokenLabel": { "bound": true } } },
    { "name": "Unit", "components": { "Image": {}, "Button": {}, "SpokenLabel": { "data": "texts/PatternUnit", "showsValue": true } },
      "children": [ { "name": "Label", "components": { "Text": { "text": "минуты" } } } ] }
  ] })";

}

TEST(FocusSpeechTest, EachKindOfWidgetIsSaidWithItsNameAndState)
{
    // The page mixes engine components with SpokenLabel, so both sets of types have to be known
    // before it is loaded.
    Engine::RegisterEngineTypes();
    I18nModule::RegisterTypes();
    Engine::Resources::SetContentRoot(SourceDir() / "content");
    Engine::Scene scene;
    auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(WIDGETS));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    // Finds buttons, toggles, sliders and fields alike through their common Selectable type. The
    // name must be one from WIDGETS, as the results are dereferenced unchecked.
    auto widget = [&](const char* name) -> Engine::Selectable& { return *(*loaded)->Find(name)->GetComponent<Engine::Selectable>(); };
    (*loaded)->Find("Volume")->GetComponent<Engine::Slider>()->SetValue(0.8f);
    (*loaded)->Find("Field")->GetComponent<Engine::InputField>()->SetTextWithoutNotify("Утро");
    (*loaded)->Find("Unnamed")->GetComponent<Engine::InputField>()->SetTextWithoutNotify("09:00");
    // Row has no asset of its own, so it must be named before it is described. The "7" is put into
    // the level text, and the second part follows after a comma.
    Model::FocusSpeech::NameRow(widget("Row"), Model::FocusSpeech::Word("texts/SpeakLevel", "7"), Model::FocusSpeech::Word("texts/SpeakLocked"));

    struct Case {
        const char* widget;
        const char* said;
    };
    // The look of a toggle picks its words: an unticked box is "выключено", an unchosen radio
    // button "не выбрано". The slider's 0.8 is said as 80 percent, and Row is said without
    // "кнопка", although it has a Button.
    const Case cases[] = {
        { "Labelled", "Начать, кнопка" },
        { "Icon", "Старт, кнопка" },
        { "Box", "Напоминание 1, выключено" },
        { "Radio", "Дерево, не выбрано" },
        { "Volume", "Громкость звука, 80 процентов" },
        { "Field", "Название, поле ввода, Утро" },
        // A field without a SpokenLabel has no name: its text is what was typed.
        { "Unnamed", "поле ввода, 09:00" },
        { "Row", "Уровень 7, закрыт" },
        { "Unit", "Единица, минуты, кнопка" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Model::FocusSpeech::Describe(widget(c.widget)), c.said) << c.widget;
    Engine::Resources::SetContentRoot("content");
}
