/*
 * Builds a small training screen in memory and gives the progression tests short ways to reach its
 * parts. A test adds levels, sets the profile and calls Load(), which publishes the levels, builds
 * the scene from JSON and runs one frame; after that the test taps rows or calls controllers and
 * reads the result. Fake pages and a fake analytics service write into one shared call list, so
 * the order of calls across them can be compared as plain strings. The content root and the
 * analytics service outlive a test, so SetUp() installs them and TearDown() replaces them.
 */
#pragma once

#include "app/core/TrainingData.h"
#include "app/progression/ChangeLevelComponent.h"
#include "app/progression/CountDownSwitcherController.h"
#include "app/progression/LevelItem.h"
#include "app/progression/ProgressionModule.h"
#include "app/progression/RewardController.h"
#include "app/progression/TrainingController.h"
#include "app/shell/ConfirmationDialog.h"
#include "app/shell/NotificationManager.h"
#include "app/training/CurrentTrainingController.h"
#include "app/store/SaveController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "app/timed/TimedModule.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Analytics.h"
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
#include <memory>
#include <string>
#include <vector>

namespace ProgressionTest {

constexpr float FRAME = 1 / 60.f;

// What the fake pages and the analytics service saw, in order.
inline std::vector<std::string>& Calls()
{
    // A static local of an inline function is one object for the whole program, so all test
    // sources share this list. It also survives from test to test, which is why SetUp() empties
    // it.
    static std::vector<std::string> calls;
    return calls;
}

// An exercise page that notes every call; `running` answers the first IsRunning() with true and
// then stops, as a paused page would.
class FakePage : public Engine::Component, public Interfaces::ICountDown {
public:
    Core::CountDown type = Core::CountDown::Breath;
    // Set by a test just before the action that should meet a running page; it lasts for one
    // query.
    bool running = false;
    bool shown = false;
    // Points at a record owned elsewhere; null until a level is set or the page is reset.
    Controller::Save::Training* training = nullptr;

    Core::CountDown Type() const override { return type; }
    Controller::Save::Training* ActiveTraining() const override { return training; }
    void SetActiveTraining(Controller::Save::Training* value) override
    {
        training = value;
        // Gives entries such as "Simple set 2", or "Simple set none" for a null record.
        Calls().push_back(Name() + " set " + (value ? std::to_string(value->level) : "none"));
    }
    bool IsRunning() override
    {
        Calls().push_back(Name() + " running?");
        // The old value is kept before the flag is cleared, so one true answer is followed by
        // false. A test that needs a second confirmation has to set a flag again.
        bool was = running;
        running = false;
        return was;
    }
    // Leaves no entry in the call list, so tests read `shown` and the expected call orders hold no
    // visibility changes.
    void Visibility(bool state) override { shown = state; }
    void Reset() override
    {
        Calls().push_back(Name() + " reset");
        // Takes the level from the store and not from the caller, so after a reset the page holds
        // whatever record is selected at that moment.
        training = Controller::Save::SaveTrainingController::GetSelectedTraining();
    }
    std::string Name() const { return Object().name; }

    // Lets the scene text choose the kind of each page; `running` and `shown` are not bound and
    // start as false.
    static void Describe(Engine::Fields<FakePage>& f) { f.Field("type", &FakePage::type); }
};

class RecordingAnalytics : public Engine::IAnalytics {
public:
    void LogEvent(std::string_view name, const nlohmann::ordered_json& parameters) override
    {
        // Name, space, compact JSON, as in open_level {"level_number":2}. The ordered type keeps
        // the keys in the order they were added, so the string is stable.
        Calls().push_back(std::string(name) + " " + parameters.dump());
    }
};

// The level list with its row template and confirmation, the exercise switcher over three fake
// pages (Simple: Breath, Control: ControlPause, Walk: WalkBreath), the gate's information dialog,
// and a bare simple breathing page with a checklist whose completion dialog carries the reward
// component. Levels are made by the test; the first is open and selected on this first start.
class ProgressionScene : public testing::Test {
protected:
    // Runs once before the first test of a suite, so the gate's text comes from the English entry
    // written in SetUp().
    static void SetUpTestSuite() { Engine::Device::SetLanguageOverride("en_US.UTF-8"); }

    void SetUp() override
    {
        // The scene text refers to components by name, so the types must be registered before a
        // scene is loaded.
        RegisterTrainingTestTypes();
        TimedModule::RegisterTypes();
        ProgressionModule::RegisterTypes();
        Engine::TypeRegistry::RegisterComponent<FakePage>("FakePage");
        auto texts = sandbox.ContentDirectory() / "texts";
        std::filesystem::create_directories(texts);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before anything reads it. The values end in a space because the level number is
        // appended: "Available from level " and 6 give "Available from level 6".
        std::ofstream(texts / "AvailableFrom.json")
            << R"({"type": "TranslateData", "values": [{"language": "Russian", "value": "Доступно с уровня "}, {"language": "English", "value": "Available from level "}]})";
        Engine::Resources::SetContentRoot(sandbox.ContentDirectory());
        Engine::Analytics::SetService(std::make_unique<RecordingAnalytics>());
        Calls().clear();
    }

    void TearDown() override
    {
        // Without this the next test in the process would still look for content in this test's
        // sandbox and send events to its recorder.
        Engine::Resources::SetContentRoot("content");
        Engine::Analytics::SetService(nullptr);
    }

    // Adds a level with its need and rewards (Easy, Normal, Hard); walking data when `walk`.
    Model::TrainingData& AddLevel(int number, int need, bool walk = false, std::vector<int> rewards = { 1, 3, 5 })
    {
        // A deque keeps its elements in place when it grows at the end, so the returned reference
        // and the catalogue's pointers stay valid as more levels are added.
        Model::TrainingData& level = levels.emplace_back();
        level.level = number;
        level.breath = level.exhale = 1;
        level.repetition = 1;
        level.experienceNeed = need;
        // The levels share one object for each sort of data, so changing controlPause or walkData
        // changes it for all levels that point to it.
        level.controlPause = &controlPause;
        if (walk)
            level.walkBreathData = &walkData;
        level.rewards.clear();
        // The position becomes the reward state: { 1, 3, 5 } gives amount 5 the state 2, and a
        // list of two leaves rating 2 without a row.
        for (std::size_t i = 0; i < rewards.size(); ++i)
            level.rewards.push_back(Model::Reward { rewards[i], static_cast<Model::Reward::RewardState>(i) });
        return level;
    }

    // The profile before the scene loads; `granted` marks the one-time grants as made.
    void Profile(int experience, bool granted = true)
    {
        Controller::Save::SaveUserController::Model->experience = experience;
        // With false the first frame adds the start grants, which would change the experience a
        // test has just set.
        Controller::Save::SaveUserController::Model->isLevelUpdate = granted;
    }

    // Builds the scene (SCENE unless told) and runs one frame (the start step makes the grants of
    // a new profile).
    void Load(const std::string& text = SCENE)
    {
        // The rows are built from the level records, so the catalogue has to be in place before
        // the scene is loaded.
        UseCatalogue();
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(text));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        loop.Step(FRAME);
        // Drops what the first frame recorded, so a test sees the calls of its own actions. A test
        // of the grants themselves has to load the scene by hand.
        Calls().clear();
    }

    void UseCatalogue()
    {
        // Holds pointers into `levels`, so a level added later is missing until this runs again.
        // Once it has run, Record() works even before a scene exists.
        std::vector<const Model::TrainingData*> catalogue;
        for (auto& level : levels)
            catalogue.push_back(&level);
        Controller::Save::SaveController::AllTrainings.Set(catalogue);
    }

    // As if the process ended after its writes and started again with the same levels. The
    // scene's rows still point at the forgotten records: only the controllers are asked after it.
    void Restart()
    {
        // Call FinishWrites() first when the test expects its changes to be on disk, and ask
        // Record() or User() afterwards, not Row().
        sandbox.Restart();
        UseCatalogue();
    }

    // Paths are relative to the object that holds the component: "." is itself, "../" a sibling,
    // "/Root/" starts at the top. The helpers below depend on these names. The last "]}" must stay
    // the end of the root's children, because SelectedLevelViewTest inserts its extra row in front
    // of it.
    static constexpr const char* SCENE = R"({"name": "Root", "children": [
        {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
        {"name": "List", "components": {"ScrollView": {"content": "Levels"}}, "children": [{"name": "Levels"}]},
        {"name": "Row", "template": true, "components": {"Button": {}, "LevelItem": {"level": "Number", "selected": "Selected",
            "locked": "Lock", "bar": "Bar", "track": "Track", "barValue": "BarValue", "button": ".", "notify": "Badge"}},
         "children": [
            {"name": "Number", "components": {"Text": {}}},
            {"name": "Lock", "components": {"Image": {}}},
            {"name": "Track", "components": {"Image": {}}},
            {"name": "Bar", "components": {"Image": {"fillMethod": "Horizontal"}}},
            {"name": "BarValue", "components": {"Text": {}}},
            {"name": "Selected", "components": {"Image": {}}},
            {"name": "Badge", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false},
                "NotificationManager": {"text": "Label"}}, "children": [{"name": "Label", "components": {"Text": {}}}]}]},
        {"name": "ChangeLevelConfirm", "components": {"CanvasGroup": {"alpha": 0}, "ConfirmationDialog": {"overlay": "../Overlay"}}},
        {"name": "ChangeExerciseConfirm", "components": {"CanvasGroup": {"alpha": 0}, "ConfirmationDialog": {"overlay": "../Overlay"}}},
        {"name": "ExerciseInfo", "components": {"CanvasGroup": {"alpha": 0}, "Dialog": {"overlay": "../Overlay"},
            "ChangeLevelComponent": {"infoText": "Text", "transactions": ["texts/AvailableFrom"]}},
         "children": [{"name": "Text", "components": {"Text": {}}}]},
        {"name": "Pages", "children": [
            {"name": "Simple", "components": {"FakePage": {"type": "Breath"}}},
            {"name": "Control", "components": {"FakePage": {"type": "ControlPause"}}},
            {"name": "Walk", "components": {"FakePage": {"type": "WalkBreath"}}}]},
        {"name": "Switcher", "components": {"CountDownSwitcherController": {"pageObjects": ["../Pages/Simple", "../Pages/Control", "../Pages/Walk"],
            "changeCounterConfirm": "../ChangeExerciseConfirm", "changeLevelComponent": "../ExerciseInfo"}}},
        {"name": "Ladder", "components": {"TrainingController": {"scrollRect": "../List", "levelItemTemplate": "../Row", "changeLevel": "../ChangeLevelConfirm"}}},
        {"name": "Breath", "components": {"SimpleBreath": {"trainingController": "Checklist", "completeDialog": "/Root/Complete"}},
         "children": [{"name": "Checklist", "components": {"CurrentTrainingController": {"countdown": "Clock", "content": "Rows", "itemTemplate": "Item"}},
            "children": [
                {"name": "Clock", "components": {"Text": {}, "CountdownManager": {"timer": ".", "inverse": true}}},
                {"name": "Rows"},
                {"name": "Item", "template": true, "components": {"CheckItem": {"check": "Tick", "text": "Label"}},
                 "children": [{"name": "Tick", "active": false}, {"name": "Label", "components": {"Text": {}}}]}]}]},
        {"name": "Complete", "components": {"CanvasGroup": {"alpha": 0}, "Dialog": {"overlay": "../Overlay"}, "RewardController": {}}}]})";

    template<typename T>
    T& Get(const std::string& path) { return Testing::ComponentAt<T>(scene.Find("Root/" + path), path); }

    Controller::TrainingController& Ladder() { return Get<Controller::TrainingController>("Ladder"); }
    Controller::CountDownSwitcherController& Switcher() { return Get<Controller::CountDownSwitcherController>("Switcher"); }
    Controller::ChangeLevelComponent& Gate() { return Get<Controller::ChangeLevelComponent>("ExerciseInfo"); }
    FakePage& Page(const std::string& name) { return Get<FakePage>("Pages/" + name); }
    // Takes the level's number, as the list names its rows Level1, Level2 and so on; Record()
    // takes a position from zero, so Row(2) goes with Record(1).
    Model::LevelItem& Row(int level) { return Get<Model::LevelItem>("List/Levels/Level" + std::to_string(level)); }
    // Looks at the part's own active flag, so the state of the objects above it does not count.
    bool Shown(Model::LevelItem& row, const std::string& part) { return (*row.Object().Find(part)).ActiveSelf(); }
    std::string BarValue(int level) { return Row(level).barValue->text; }
    float Bar(int level) { return Row(level).bar->FillAmount(); }
    bool Badge(int level) { return Row(level).notify->canvas->alpha == 1; }
    // Fires the click event directly, without going through pointer input or a hit test.
    void Tap(int level) { Row(level).button->onClick.Invoke(); }
    bool Open(const std::string& dialog) { return Get<Core::Dialog>(dialog).isOpen; }
    std::string InfoText() { return Get<Engine::Text>("ExerciseInfo/Text").text; }
    Controller::Save::User& User() { return *Controller::Save::SaveUserController::Model; }
    // Looks the record up anew at each call, so after Restart() it returns the reloaded one.
    Controller::Save::Training& Record(int index) { return (*Controller::Save::SaveTrainingController::List)[std::size_t(index)]; }

    // Members are destroyed in reverse order: the loop goes before the scene it refers to, the
    // scene before the levels and data its rows use, and the sandbox last. Keep this order when
    // adding a member.
    StoreTest::StoreSandbox sandbox;
    std::deque<Model::TrainingData> levels;
    Model::ControlPause controlPause;
    Model::WalkBreathData walkData;
    Model::PushUpBreathData pushUpData;
    Engine::Scene scene;
    Engine::FrameLoop loop { scene };
};

}
