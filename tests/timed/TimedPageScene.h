/*
 * Sets up one timed test page in a scene of its own and offers short helpers to drive and read it.
 * SetUp writes the texts and points the content root at them, AddLevel collects levels, and Load
 * turns them into the catalogue, builds the scene for one mode and runs a frame. After that Play,
 * PressPause and Step move the page on, while Title, Clock, Ring, Result and ShownButton read what
 * it displays. The order is fixed: levels first, then Load, then the helpers that look into the
 * scene.
 */
#pragma once

#include "app/core/TrainingData.h"
#include "app/i18n/TranslateController.h"
#include "app/shell/Dialog.h"
#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveTrainingController.h"
#include "app/timed/TimedModule.h"
#include "app/training/CountdownManager.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/store/StoreSandbox.h"
#include "tests/fixtures/ComponentAt.h"
#include "tests/training/TrainingTestTypes.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>

namespace TimedTest {

// Length of one frame in seconds; Step(60) is about one second of page time.
constexpr float FRAME = 1 / 60.f;

// One timed test page as the main scene has it: title, ring, clock, play and pause, and a result
// dialog with its label. The level catalogue is made by the test; the first level is selected on
// this first start. English texts come from a fresh content folder ("Title", "Grade1" ...
// "Grade9"); records live in a fresh data directory.
class TimedPageScene : public testing::Test {
protected:
    // Runs once before the first test of the suite, so the texts do not depend on the language of
    // the machine.
    static void SetUpTestSuite() { Engine::Device::SetLanguageOverride("en_US.UTF-8"); }

    void SetUp() override
    {
        RegisterTrainingTestTypes();
        TimedModule::RegisterTypes();
        auto texts = sandbox.ContentDirectory() / "texts";
        std::filesystem::create_directories(texts);
        WriteText(texts / "Title.json", "Title");
        for (int grade = 1; grade <= 9; ++grade)
            WriteText(texts / ("Grade" + std::to_string(grade) + ".json"), "Grade" + std::to_string(grade));
        Engine::Resources::SetContentRoot(sandbox.ContentDirectory());
    }

    // The content root outlives the test object. Left as it was, it would send later tests to this
    // test's sandbox folder.
    void TearDown() override { Engine::Resources::SetContentRoot("content"); }

    // The Russian entry is just "ru", so a wrong choice of language shows at once. The English
    // text goes into the JSON unescaped and must hold no quotes or backslashes.
    static void WriteText(const std::filesystem::path& file, const std::string& english)
    {
        std::ofstream(file) << R"({"type": "TranslateData", "values": [{"language": "Russian", "value": "ru"}, {"language": "English", "value": ")"
                            << english << R"("}]})";
    }

    // Adds a level to the catalogue; call before Load. A negative length leaves that data out.
    Model::TrainingData& AddLevel(int number, int controlPause = 20, int mouseBreath = 60, float breath = 4)
    {
        Model::TrainingData& level = levels.emplace_back();
        level.level = number;
        // One value sets the inhale and the exhale alike; a test that needs them to differ changes
        // the returned level.
        level.breath = level.exhale = breath;
        level.repetition = 1;
        // Zero counts as a length and gets its data. With -1 the level's pointer is left alone.
        if (controlPause >= 0) {
            auto& data = pauses.emplace_back();
            data.time = controlPause;
            data.state = Core::ControlPauseState::VeryGood;
            level.controlPause = &data;
        }
        if (mouseBreath >= 0) {
            auto& data = mouths.emplace_back();
            data.time = mouseBreath;
            level.mouseBreathData = &data;
        }
        return level;
    }

    // Builds the page with `mode` (ControlPause, MouseBreath, ControlPauseController) and runs one
    // frame. The control pause clock counts up, the other two count down.
    void Load(const std::string& mode)
    {
        std::vector<const Model::TrainingData*> catalogue;
        for (auto& level : levels)
            catalogue.push_back(&level);
        // Receives the addresses of the levels added so far, which is why a level added later
        // would not be part of it.
        Controller::Save::SaveController::AllTrainings.Set(catalogue);
        // ControlPause gets ten texts, the title followed by the nine grades; MouseBreath gets the
        // title alone, and ControlPauseController has no such field.
        std::string texts = mode == "ControlPause" ? R"(, "transactions": ["texts/Title", "texts/Grade1", "texts/Grade2", "texts/Grade3",
            "texts/Grade4", "texts/Grade5", "texts/Grade6", "texts/Grade7", "texts/Grade8", "texts/Grade9"])"
            : mode == "MouseBreath"                ? R"(, "transactions": ["texts/Title"])"
                                                   : "";
        std::string inverse = mode == "ControlPause" ? "false" : "true";
        // There is a Model::ControlPause too; the scene writes the page component with its
        // namespace and the other two modes by their bare names.
        std::string type = mode == "ControlPause" ? "Controller.ControlPause" : mode;
        // The title starts as "authored" and the ring at 0.5, so a check can tell whether the page
        // has written to them.
        std::string json = R"({"name": "Root", "children": [
            {"name": "Page", "components": {"CanvasGroup": {}, "PlayManager": {"play": "Play", "pause": "Pause"}, ")"
            + type + R"(": {
                "countdownManager": "Clock", "playManager": ".", "circle": "Ring", "actionText": "Title", "canvas": ".",
                "dialogResult": "/Root/Result", "resultText": "/Root/Result/Text")"
            + texts + R"(}},
             "children": [
                {"name": "Title", "components": {"Text": {"text": "authored"}}},
                {"name": "Ring", "components": {"Image": {"shape": "Ring", "fillMethod": "Radial360", "fillAmount": 0.5}}},
                {"name": "Clock", "components": {"Text": {}, "CountdownManager": {"timer": ".", "inverse": )"
            + inverse + R"(}}},
                {"name": "Play", "components": {"CanvasGroup": {}, "Button": {}}},
                {"name": "Pause", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}}]},
            {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
            {"name": "Result", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false},
                "Dialog": {"overlay": "../Overlay"}}, "children": [{"name": "Text", "components": {"Text": {}}}]}]})";
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(json));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        loop.Step(FRAME);
    }

    // Paths are given without the root: "Page/Clock" looks up "Root/Page/Clock".
    template<typename T>
    T& Get(const std::string& path) { return Testing::ComponentAt<T>(scene.Find("Root/" + path), path); }

    // Raises the click event itself without asking whether the button is shown; ShownButton
    // answers that.
    void Play() { Get<Engine::Button>("Page/Play").onClick.Invoke(); }
    void PressPause() { Get<Engine::Button>("Page/Pause").onClick.Invoke(); }
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            loop.Step(FRAME);
    }
    std::string Title() { return Get<Engine::Text>("Page/Title").text; }
    std::string Clock() { return Get<Engine::Text>("Page/Clock").text; }
    Core::CountdownManager& ClockManager() { return Get<Core::CountdownManager>("Page/Clock"); }
    float Ring() { return Get<Engine::Image>("Page/Ring").FillAmount(); }
    std::string Result() { return Get<Engine::Text>("Result/Text").text; }
    bool ResultOpen() { return Get<Core::Dialog>("Result").isOpen; }
    // "play" or "pause": which of the two buttons is shown.
    std::string ShownButton()
    {
        // Alpha is compared with exactly 1, so a half faded button counts as hidden. Both shown or
        // both hidden gives "mixed".
        bool play = Get<Engine::CanvasGroup>("Page/Play").alpha == 1;
        bool pause = Get<Engine::CanvasGroup>("Page/Pause").alpha == 1;
        return play && !pause ? "play" : pause && !play ? "pause"
                                                        : "mixed";
    }
    // The index is a position counted from zero, not a level number.
    Controller::Save::Training& Record(int index) { return (*Controller::Save::SaveTrainingController::List)[std::size_t(index)]; }

    StoreTest::StoreSandbox sandbox;
    // The level returned by AddLevel and the pointers it holds must survive further calls. Adding
    // at the end of a deque does not move the elements already there, so all three stores are
    // deques.
    std::deque<Model::TrainingData> levels;
    std::deque<Model::ControlPause> pauses;
    std::deque<Model::MouseBreathData> mouths;
    Engine::Scene scene;
    Engine::FrameLoop loop { scene };
};

}
