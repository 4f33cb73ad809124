/*
 * Supplies the panel, temporary files and helpers that the sound tests share. SetUp fills a folder
 * and points the static resource and preference services at it, but does not load the panel, so a
 * test can first store preferences or replace the caption. After Load, the helpers look components
 * up by path on each call, which keeps them valid across Restart. The scene is new for each test,
 * while SET_INDEX, the recorded plays and the services are static and have to be reset.
 */
#pragma once

#include "app/i18n/TranslateController.h"
#include "engine/ui/EngineTypes.h"
#include "app/core/CoreModule.h"
#include "app/i18n/I18nModule.h"
#include "app/shell/ShellModule.h"
#include "app/sound/SoundModule.h"
#include "app/sound/SelectSoundItem.h"
#include "app/sound/SoundManager.h"
#include "engine/assets/AudioOutput.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "tests/fixtures/ComponentAt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// A sound settings panel like the main scene's: the manager with its source, slider and label,
// and three set items in one toggle group (chimes = 0, wood = 1, and "Silent" = -1 with the
// wood holdIn clip as its preview). Content comes from a copy of the committed sounds plus a
// caption text; preferences live in a fresh temporary folder. The display language is English.
class SoundSettingsScene : public testing::Test {
protected:
    // Paths are relative to the object that holds the component: "." is Sound itself and
    // "../Volume" its sibling. The order of "sets" gives the index used by the items. Chimes and
    // Wood have their toggle on a child and Silent on its own object, so both placements are
    // covered. The title text "authored" is a marker that the manager has to replace.
    static constexpr const char* SETTINGS = R"({"name": "Settings", "children": [
        {"name": "Sound", "components": {"AudioSource": {}, "SoundManager": {
            "source": ".", "slider": "../Volume", "soundTitle": "../Title", "transactions": ["texts/Volume"],
            "sets": [
                {"breath": "sounds/chimes/breath", "exhale": "sounds/chimes/exhale",
                 "holdIn": "sounds/chimes/holdIn", "holdOut": "sounds/chimes/holdOut"},
                {"breath": "sounds/wood/breath", "exhale": "sounds/wood/exhale",
                 "holdIn": "sounds/wood/holdIn", "holdOut": "sounds/wood/holdOut"}]}}},
        {"name": "Volume", "components": {"Slider": {}}},
        {"name": "Title", "components": {"Text": {"text": "authored"}}},
        {"name": "Sets", "components": {"ToggleGroup": {}}, "children": [
            {"name": "Chimes", "components": {"SelectSoundItem": {"clip": "sounds/chimes/preview", "index": 0}},
             "children": [{"name": "Toggle", "components": {"Toggle": {}}}]},
            {"name": "Wood", "components": {"SelectSoundItem": {"clip": "sounds/wood/preview", "index": 1}},
             "children": [{"name": "Toggle", "components": {"Toggle": {"isOn": true}}}]},
            {"name": "Silent", "components": {"Toggle": {}, "SelectSoundItem": {"clip": "sounds/wood/holdIn", "index": -1}}}]}]})";

    static void SetUpTestSuite()
    {
        Engine::Device::SetLanguageOverride("en_US.UTF-8");
        // Expected labels use the English caption, so a wrong language stops the suite here
        // instead of failing each label check.
        ASSERT_EQ(Core::TranslateController::Language(), Engine::SystemLanguage::English);
    }

    void SetUp() override
    {
        Engine::RegisterEngineTypes();
        CoreModule::RegisterTypes();
        I18nModule::RegisterTypes();
        ShellModule::RegisterTypes();
        SoundModule::RegisterTypes();
        root = std::filesystem::path(testing::TempDir()) / ("kelvara-sound-" + std::to_string(::getpid()));
        // A folder left by an earlier process with the same id would bring old preferences into
        // the test.
        std::filesystem::remove_all(root);
        const char* source = std::getenv("KELVARA_SOURCE_DIR");
        std::filesystem::path sounds = std::filesystem::path(source ? source : ".") / "content" / "sounds";
        // Has to come before the copy: it also creates "content", the parent the copied folder
        // needs.
        std::filesystem::create_directories(root / "content" / "texts");
        std::filesystem::copy(sounds, root / "content" / "sounds", std::filesystem::copy_options::recursive);
        WriteText("Volume", R"([{"language": "Russian", "value": "Громкость"}, {"language": "English", "value": "Volume"}])");
        Engine::Resources::SetContentRoot(root / "content");
        Engine::Preferences::SetDirectory(root / "data");
        Engine::AudioOutput::ClearRecorded();
        // Differs from the 1 that Load gives when nothing is stored, so a test that sees 1 knows
        // the load has set it.
        Core::SoundManager::SET_INDEX = 0;
    }

    void TearDown() override
    {
        // The root is static, so it is moved off the temporary folder before that folder is
        // deleted.
        Engine::Resources::SetContentRoot("content");
        std::filesystem::remove_all(root);
    }

    void WriteText(const std::string& name, const std::string& values)
    {
        // The unnamed stream closes at the end of the statement, so the text is on disk when Load
        // runs. `values` is a JSON array, and an existing file of that name is replaced.
        std::ofstream(root / "content" / "texts" / (name + ".json")) << R"({"type": "TranslateData", "values": )" << values << "}";
    }

    // Builds the panel; `json` replaces the standard one.
    Engine::SceneObject& Load(const std::string& json = SETTINGS)
    {
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(json));
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        settings = loaded ? *loaded : nullptr;
        // Runs one frame, so tests see the panel after its first update rather than just parsed.
        loop.Step(1 / 60.f);
        return *settings;
    }

    // Quits and starts again: the panel goes away, the process-wide state starts over and the
    // preferences are read back from their file.
    void Restart()
    {
        // The old panel must be gone before Load adds another under the same name. The record is
        // cleared before Load and not after, so a sound made while restoring would be noticed.
        scene.Destroy(*settings);
        loop.Step(1 / 60.f);
        Core::SoundManager::SET_INDEX = 0;
        Engine::Preferences::Reload();
        Engine::AudioOutput::ClearRecorded();
        Load();
    }

    // `path` starts below "Settings", so a panel with that root name must be loaded.
    template<typename T>
    T& Get(const std::string& path) { return Testing::ComponentAt<T>(scene.Find("Settings/" + path), path); }

    Core::SoundManager& Manager() { return Get<Core::SoundManager>("Sound"); }
    Engine::Slider& Volume() { return Get<Engine::Slider>("Volume"); }
    std::string Title() { return Get<Engine::Text>("Title").text; }
    // Goes through the item's own `toggle` field, so the tests need not know whether the toggle
    // sits on the item or on a child.
    Engine::Toggle& ToggleOf(const std::string& item) { return *Get<SelectSoundItem>("Sets/" + item).toggle; }

    // Which of Chimes, Wood and Silent are on.
    std::vector<bool> TogglesOn()
    {
        return { ToggleOf("Chimes").IsOn(), ToggleOf("Wood").IsOn(), ToggleOf("Silent").IsOn() };
    }

    // Clip paths in the order played, including previews, since the last ClearRecorded.
    static std::vector<std::string> Played()
    {
        std::vector<std::string> clips;
        for (auto& play : Engine::AudioOutput::Recorded())
            clips.push_back(play.clip);
        return clips;
    }

    std::filesystem::path root;
    Engine::Scene scene;
    // Declared after `scene` because it is built from it; members are destroyed in reverse, so the
    // loop goes first.
    Engine::FrameLoop loop { scene };
    // The panel from the latest Load, owned by the scene; Restart replaces it.
    Engine::SceneObject* settings = nullptr;
};
