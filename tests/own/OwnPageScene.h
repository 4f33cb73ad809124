#pragma once

#include "app/i18n/TranslateController.h"
#include "app/own/OwnBreath.h"
#include "app/own/OwnModule.h"
#include "app/own/OwnPatterns.h"
#include "app/own/PatternEditor.h"
#include "app/progression/ProgressionModule.h"
#include "app/sound/SoundManager.h"
#include "app/store/SaveUserController.h"
#include "app/timed/TimedModule.h"
#include "engine/assets/AudioOutput.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "tests/fixtures/ComponentAt.h"
#include "tests/store/StoreSandbox.h"
#include "tests/training/TrainingTestTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace OwnTest {

constexpr float FRAME = 1 / 60.f;

// The own-pattern page as the main scene has it, in English: four rings with counters, the
// caption and summary, play and pause, the clock, the completion dialog with its name and length
// lines, the editor dialog with its fields, and a sound manager with the chimes. Records,
// preferences and the patterns file live in a fresh data directory.
class OwnPageScene : public testing::Test {
protected:
    static void SetUpTestSuite() { Engine::Device::SetLanguageOverride("en_US.UTF-8"); }

    void SetUp() override
    {
        RegisterTrainingTestTypes();
        TimedModule::RegisterTypes();
        ProgressionModule::RegisterTypes();
        OwnModule::RegisterTypes();
        Own::OwnPatterns::ResetForTests();
        auto content = sandbox.ContentDirectory();
        std::filesystem::create_directories(content / "texts");
        const char* source = std::getenv("KELVARA_SOURCE_DIR");
        std::filesystem::copy(std::filesystem::path(source ? source : ".") / "content" / "sounds", content / "sounds",
            std::filesystem::copy_options::recursive);
        for (auto [name, text] : {
                 std::pair { "Inhale", "Inhale" },
                 { "HoldIn", "Hold in" },
                 { "Exhale", "Exhale" },
                 { "HoldOut", "Hold out" },
                 { "Paused", "Paused" },
                 { "None", "Add a pattern" },
                 { "Box", "Box" },
             }) {
            std::ofstream(content / "texts" / (std::string(name) + ".json"))
                << R"({"type": "TranslateData", "values": [{"language": "Russian", "value": "ru"}, {"language": "English", "value": ")"
                << text << R"("}]})";
        }
        // The editor's messages and words as the application has them.
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source ? source : ".") / "content" / "texts")) {
            if (entry.path().filename().string().starts_with("Pattern"))
                std::filesystem::copy(entry.path(), content / "texts" / entry.path().filename());
        }
        Engine::Resources::SetContentRoot(content);
        Engine::Preferences::SetDirectory(sandbox.DataDirectory());
        Engine::AudioOutput::ClearRecorded();
        Core::SoundManager::SET_INDEX = 0;
    }

    void TearDown() override
    {
        Own::OwnPatterns::ResetForTests();
        Engine::Resources::SetContentRoot("content");
    }

    static std::string Sector(const char* name, const char* type)
    {
        return std::string(R"({"name": ")") + name + R"(", "components": {"BreathSector": {"type": ")" + type
            + R"(", "scetor": "Ring", "counter": "Counter"}}, "children": [
                {"name": "Ring", "components": {"Image": {"shape": "Ring", "fillMethod": "Radial360"}}},
                {"name": "Counter", "components": {"Text": {}}}]})";
    }
    static std::string Field(const char* name)
    {
        return std::string(R"({"name": ")") + name + R"(", "components": {"InputField": {"textComponent": "Text"}}, "children": [
                {"name": "Text", "components": {"Text": {}}}]})";
    }

    void Load()
    {
        std::string problems = "[";
        for (const char* name : { "NameEmpty", "NameTooLong", "NameTaken", "NameControl", "InhaleRange", "HoldInRange", "ExhaleRange",
                 "HoldOutRange", "HalfSteps", "NotANumber", "RepetitionsRange", "MinutesRange", "TooMany", "NotALine", "LineVersion",
                 "LineFields" })
            problems += std::string(problems.size() > 1 ? ", " : "") + "\"texts/Pattern" + name + "\"";
        problems += "]";
        std::string json = R"({"name": "Root", "children": [
            {"name": "Page", "components": {"CanvasGroup": {}, "PlayManager": {"play": "Play", "pause": "Pause"}, "OwnBreath": {
                "sectors": ["Inhale", "HoldIn", "Exhale", "HoldOut"], "actionText": "Caption", "summary": "Summary",
                "playManager": ".", "clock": "Clock", "canvas": ".", "completeDialog": "/Root/Complete",
                "completeName": "/Root/Complete/Name", "completeLength": "/Root/Complete/Length",
                "transactions": ["texts/Inhale", "texts/HoldIn", "texts/Exhale", "texts/HoldOut", "texts/Paused", "texts/None"],
                "presetNames": ["texts/Box"]}},
             "children": [
                {"name": "Caption", "components": {"Text": {}}},
                {"name": "Summary", "components": {"Text": {}}},
                )"
            + Sector("Inhale", "Breath") + "," + Sector("HoldIn", "HoldIn") + "," + Sector("Exhale", "Exhale") + ","
            + Sector("HoldOut", "HoldOut") + R"(,
                {"name": "Play", "components": {"CanvasGroup": {}, "Button": {}}},
                {"name": "Pause", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
                {"name": "Clock", "components": {"Text": {}, "CountdownManager": {"timer": ".", "inverse": true}}}]},
            {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
            {"name": "Complete", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false},
                "Dialog": {"overlay": "../Overlay"}},
             "children": [{"name": "Name", "components": {"Text": {}}}, {"name": "Length", "components": {"Text": {}}}]},
            {"name": "Editor", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false},
                "Dialog": {"overlay": "../Overlay"},
                "PatternEditor": {"nameField": "Name", "inhaleField": "Inhale", "holdInField": "HoldIn", "exhaleField": "Exhale",
                    "holdOutField": "HoldOut", "lengthField": "Length", "unitLabel": "Unit", "beside": "Beside", "problem": "Problem",
                    "deleteButton": "Delete", "copied": "Copied", "page": "/Root/Page", "problems": )"
            + problems + R"(,
                    "units": ["texts/PatternRepetitions", "texts/PatternMinutes"]}},
             "children": [)"
            + Field("Name") + "," + Field("Inhale") + "," + Field("HoldIn") + "," + Field("Exhale") + ","
            + Field("HoldOut") + "," + Field("Length") + R"(,
                {"name": "Unit", "components": {"Text": {}}}, {"name": "Beside", "components": {"Text": {}}},
                {"name": "Problem", "components": {"Text": {}}}, {"name": "Delete"}, {"name": "Copied", "active": false}]},
            {"name": "Sound", "components": {"AudioSource": {}, "SoundManager": {"source": ".", "sets": [
                {"breath": "sounds/chimes/breath", "exhale": "sounds/chimes/exhale", "holdIn": "sounds/chimes/holdIn", "holdOut": "sounds/chimes/holdOut"}]}}}]})";
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(json));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        page = (*scene.Find("Root/Page"))->GetComponent<Own::OwnBreath>();
        editor = (*scene.Find("Root/Editor"))->GetComponent<Own::PatternEditor>();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(editor, nullptr);
        loop.Step(FRAME);
    }

    template<typename T>
    T& Get(const std::string& path) { return Testing::ComponentAt<T>(scene.Find("Root/" + path), path); }

    std::string TextOf(const std::string& path) { return Get<Engine::Text>(path).text; }
    Engine::InputField& Input(const std::string& name) { return Get<Engine::InputField>("Editor/" + name); }
    void Play() { Get<Engine::Button>("Page/Play").onClick.Invoke(); }
    bool CompleteOpen() { return Get<Core::Dialog>("Complete").isOpen; }
    static Controller::Save::User& Profile() { return *Controller::Save::SaveUserController::Model; }

    // The clips played since the last call.
    static std::vector<std::string> Played()
    {
        std::vector<std::string> clips;
        for (auto& play : Engine::AudioOutput::Recorded())
            clips.push_back(play.clip);
        Engine::AudioOutput::ClearRecorded();
        return clips;
    }

    // Frames until `done` holds or `limit` seconds passed, noting each new caption.
    bool RunUntil(const std::function<bool()>& done, float limit = 600)
    {
        for (int frame = 0; frame < int(limit / FRAME); ++frame) {
            if (done())
                return true;
            loop.Step(FRAME);
            std::string caption = TextOf("Page/Caption");
            if (captions.empty() || captions.back() != caption)
                captions.push_back(caption);
        }
        return done();
    }

    StoreTest::StoreSandbox sandbox;
    Engine::Scene scene;
    Engine::FrameLoop loop { scene };
    Own::OwnBreath* page = nullptr;
    Own::PatternEditor* editor = nullptr;
    std::vector<std::string> captions;
};

}
