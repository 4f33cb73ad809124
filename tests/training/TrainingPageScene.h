/*
 * Builds one complete breathing page in memory and drives it frame by frame, so tests can watch
 * captions, counters, sounds, dialogs and saved records. A test adds levels and may change the
 * sector order or the extra page fields, then calls Load, which fills the global catalogue, parses
 * the scene JSON and runs the first frame. After that it presses buttons and advances time with
 * Step or RunUntil, reading state back through small accessors that look components up by path.
 * Small probe components take the place of real targets and note what reaches them. Content root,
 * preferences, recorded audio and cue set are process-wide, so SetUp sets them anew for each test.
 */
#pragma once

#include "app/core/TrainingData.h"
#include "app/i18n/TranslateController.h"
#include "tests/training/TrainingTestTypes.h"
#include "app/shell/Dialog.h"
#include "app/sound/SoundManager.h"
#include "app/store/SaveController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "app/training/BreathManager.h"
#include "app/training/BreathSector.h"
#include "app/training/CheckItem.h"
#include "app/training/CurrentTrainingController.h"
#include "app/training/IRewardController.h"
#include "app/training/PlayManager.h"
#include "engine/assets/AudioOutput.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/TypeInfo.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "tests/store/StoreSandbox.h"
#include "tests/fixtures/ComponentAt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace TrainingTest {

constexpr float FRAME = 1 / 60.f;

// Stands in for the completion dialog's reward component: remembers the manager it was handed
// and what the page looked like at that moment.
class FakeReward : public Engine::Component, public Interfaces::IRewardController {
public:
    void SetBreathManager(Managers::BreathManager* manager) override
    {
        // The pointer and the count are stored before the callback runs, so onHanded can already
        // read both.
        breathManager = manager;
        ++handed;
        if (onHanded)
            onHanded();
    }

    Managers::BreathManager* breathManager = nullptr;
    int handed = 0;
    // May stay empty; the handover is then only counted.
    std::function<void()> onHanded;
};

// The target of scene bindings in the tests: notes every call it gets.
class BindingProbe : public Engine::Component {
public:
    // Joins both arguments into one string: a kind whose number is 1 at level 3 is noted as "1/3".
    void Completed(Core::CountDown kind, int level) { calls.push_back(std::to_string(int(kind)) + "/" + std::to_string(level)); }
    void Level(int level) { calls.push_back(std::to_string(level)); }
    void Note(std::string text) { calls.push_back(std::move(text)); }
    // Registers the methods under the names by which a scene binding can call them.
    static void Describe(Engine::Fields<BindingProbe>& f)
    {
        f.Operation("Completed", &BindingProbe::Completed).Operation("Level", &BindingProbe::Level).Operation("Note", &BindingProbe::Note);
    }

    std::vector<std::string> calls;
};

// A completion dialog that counts its openings and notes the profile's total training time at
// each one.
class CountingDialog : public Core::Dialog {
public:
    // The total time is noted before the base class opens the dialog, so it shows what the profile
    // held when Open was called. A training time added later does not appear in that entry.
    void Open() override
    {
        ++opened;
        timeAtOpen.push_back(Controller::Save::SaveUserController::Model->amountTrainingTime);
        Dialog::Open();
    }
    // Takes over the fields of the base dialog, which lets the scene JSON set "overlay" on this
    // type.
    static void Describe(Engine::Fields<CountingDialog>& f) { f.Inherit<Core::Dialog>(); }

    int opened = 0;
    std::vector<float> timeAtOpen;
};

// One breathing page as the main scene has it: four sectors (ring and counter), a caption, play
// and pause buttons, the checklist with its clock and row template, a completion dialog with a
// reward component, and a sound manager with two cue sets. Levels are made by the test; the
// first one added is selected on this first start. The display language is English; captions
// come from text assets in a fresh content folder, and records and preferences live in a fresh
// data directory.
class TrainingPageScene : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Set once for the whole suite. The assert stops the suite early if the override does not
        // lead to English, because every caption check would then fail for an unrelated reason.
        Engine::Device::SetLanguageOverride("en_US.UTF-8");
        ASSERT_EQ(Core::TranslateController::Language(), Engine::SystemLanguage::English);
    }

    void SetUp() override
    {
        RegisterTrainingTestTypes();
        // The shared registration covers only the app's and the engine's types; the three test
        // components must be added before Load parses JSON that names them.
        Engine::TypeRegistry::RegisterComponent<FakeReward>("FakeReward");
        Engine::TypeRegistry::RegisterComponent<CountingDialog>("CountingDialog");
        Engine::TypeRegistry::RegisterComponent<BindingProbe>("BindingProbe");
        auto content = sandbox.ContentDirectory();
        std::filesystem::create_directories(content / "texts");
        // Without the variable the sounds are looked for under the current directory, so the tests
        // must then run from the source root.
        const char* source = std::getenv("KELVARA_SOURCE_DIR");
        std::filesystem::copy(std::filesystem::path(source ? source : ".") / "content" / "sounds", content / "sounds",
            std::filesystem::copy_options::recursive);
        // Each pair is a file name and its English text. Only the first entry spells out
        // std::pair; the bare braces after it take their type from that one.
        for (auto [name, text] : { std::pair { "Inhale", "Inhale" }, { "HoldIn", "Hold in" }, { "Exhale", "Exhale" },
                 { "HoldOut", "Hold out" }, { "Level", "Level" }, { "Paused", "Paused" }, { "PhaseInhale", "Breathe in" },
                 { "PhaseExhale", "Breathe out" } }) {
            // "HoldIn" becomes texts/HoldIn.json with the English value "Hold in". The Russian
            // value comes first in the file and reads "ru", so a caption picked by position
            // instead of by language shows up at once.
            std::ofstream(content / "texts" / (std::string(name) + ".json"))
                << R"({"type": "TranslateData", "values": [{"language": "Russian", "value": "ru"}, {"language": "English", "value": ")"
                << text << R"("}]})";
        }
        Engine::Resources::SetContentRoot(content);
        Engine::Preferences::SetDirectory(sandbox.DataDirectory());
        // The audio record outlives a test, so clips left by an earlier one are dropped here;
        // otherwise the first Played call would return them.
        Engine::AudioOutput::ClearRecorded();
        Core::SoundManager::SET_INDEX = 0;
    }

    // The content root is process-wide and still names this test's sandbox, so it is pointed back
    // at the default folder.
    void TearDown() override { Engine::Resources::SetContentRoot("content"); }

    // Adds a level to the catalogue; call before Load.
    Model::TrainingData& AddLevel(int number, float breath, float holdIn, float exhale, float holdOut, int repetition)
    {
        // The level is built in place and returned by reference, so a test can set further fields
        // on it before Load.
        Model::TrainingData& level = levels.emplace_back();
        level.level = number;
        level.breath = breath;
        level.holdIn = holdIn;
        level.exhale = exhale;
        level.holdOut = holdOut;
        level.repetition = repetition;
        return level;
    }

    // JSON for one sector. "Ring" and "Counter" are looked up from the sector itself, so four
    // sectors can use the same child names. The ring starts half full and the counter at "?",
    // which lets a test tell whether the page has written to them.
    static std::string Sector(const char* name, const char* type)
    {
        return std::string(R"({"name": ")") + name + R"(", "components": {"BreathSector": {"type": ")" + type
            + R"(", "scetor": "Ring", "counter": "Counter"}}, "children": [
                {"name": "Ring", "components": {"Image": {"shape": "Ring", "fillMethod": "Radial360", "fillAmount": 0.5}}},
                {"name": "Counter", "components": {"Text": {"text": "?"}}}]})";
    }

    // Builds the page with the given mode component (SimpleBreath, WalkBreath, PushBreath,
    // PhaseBreath) and runs one frame. `sectorOrder` and `pageFields` (more fields of the mode
    // component, each with a leading comma) are read here.
    void Load(const std::string& mode = "SimpleBreath", int trainingsToday = 0)
    {
        // The catalogue and today's training count go in before the scene is built, so the page
        // finds them from its first moment. The catalogue holds pointers into `levels`, not
        // copies.
        Controller::Save::SaveController::AllTrainings.Set(Catalogue());
        Controller::Save::SaveUserController::Model->trainingCount = trainingsToday;
        // Only PhaseBreath gets this second list of texts; for the other modes the string is empty
        // and adds nothing to the JSON.
        std::string phaseTexts = mode == "PhaseBreath" ? R"(, "transactions": ["texts/PhaseInhale", "texts/PhaseExhale"])" : "";
        std::string json = R"({"name": "Root", "children": [
            {"name": "Page", "components": {"CanvasGroup": {}, ")"
            + mode + R"(": {
                "sectors": )"
            + sectorOrder + R"(,
                "actionText": "Caption", "playManager": "Controls", "completeDialog": "/Root/CompleteDialog",
                "canvas": ".", "trainingController": "Checklist",
                "transactionsBreath": ["texts/Inhale", "texts/HoldIn", "texts/Exhale", "texts/HoldOut", "texts/Level", "texts/Paused"])"
            + phaseTexts + pageFields + R"(}},
             "children": [
                {"name": "Caption", "components": {"Text": {"text": "authored"}}},
                {"name": "Sectors", "children": [)"
            + Sector("Inhale", "Breath") + "," + Sector("HoldIn", "HoldIn") + "," + Sector("Exhale", "Exhale") + ","
            + Sector("HoldOut", "HoldOut") + R"(]},
                {"name": "Controls", "components": {"PlayManager": {"play": "Play", "pause": "Pause"}}, "children": [
                    {"name": "Play", "components": {"CanvasGroup": {}, "Button": {}}},
                    {"name": "Pause", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}}]},
                {"name": "Checklist", "components": {"CurrentTrainingController": {"countdown": "Clock", "content": "Rows", "itemTemplate": "Row"}},
                 "children": [
                    {"name": "Clock", "components": {"Text": {}, "CountdownManager": {"timer": ".", "inverse": true}}},
                    {"name": "Rows", "components": {"VerticalLayoutGroup": {}}},
                    {"name": "Row", "template": true, "components": {"CheckItem": {"check": "Tick", "text": "Label"}},
                     "children": [{"name": "Tick", "active": false}, {"name": "Label", "components": {"Text": {}}}]}]}]},
            {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
            {"name": "CompleteDialog", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false},
                "CountingDialog": {"overlay": "../Overlay"}, "FakeReward": {}}},
            {"name": "Probe", "components": {"BindingProbe": {}}},
            {"name": "Sound", "components": {"AudioSource": {}, "SoundManager": {"source": ".", "sets": [
                {"breath": "sounds/chimes/breath", "exhale": "sounds/chimes/exhale", "holdIn": "sounds/chimes/holdIn", "holdOut": "sounds/chimes/holdOut"},
                {"breath": "sounds/wood/breath", "exhale": "sounds/wood/exhale", "holdIn": "sounds/wood/holdIn", "holdOut": "sounds/wood/holdOut"},
                {"breath": "sounds/wood/breath", "exhale": "sounds/wood/exhale", "holdIn": "sounds/wood/holdIn", "holdOut": "sounds/wood/holdOut",
                 "voices": [{"language": "English", "breath": "sounds/voice/en/breath", "holdIn": "sounds/voice/en/holdIn",
                    "exhale": "sounds/voice/en/exhale", "holdOut": "sounds/voice/en/holdOut", "three": "sounds/voice/en/three",
                    "two": "sounds/voice/en/two", "one": "sounds/voice/en/one"}]}]}}}]})";
        // A failed assert leaves only Load, not the calling test, and `page` stays null in that
        // case.
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(json));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        // Whatever the mode component is, it is fetched through its common base type, so tests use
        // `page` the same way for all modes.
        page = (*Find("Page"))->GetComponent<Managers::BreathManager>();
        ASSERT_NE(page, nullptr);
        // Steps the loop directly instead of calling Step, so the caption of this first frame is
        // not noted and `captions` is still empty when Load returns.
        loop.Step(FRAME);
    }

    // The pointers stay owned by `levels` and keep the order in which the levels were added.
    std::vector<const Model::TrainingData*> Catalogue() const
    {
        std::vector<const Model::TrainingData*> list;
        for (auto& level : levels)
            list.push_back(&level);
        return list;
    }

    // Paths are given from below the root object: "Page/Caption" is looked up as
    // "Root/Page/Caption".
    Engine::Result<Engine::SceneObject*> Find(const std::string& path) { return scene.Find("Root/" + path); }

    template<typename T>
    T& Get(const std::string& path) { return Testing::ComponentAt<T>(Find(path), path); }

    Model::BreathSector& SectorOf(Core::SectorType type)
    {
        // Indexed by the number of the sector type, so the order must follow that enum. The Breath
        // sector is the object called "Inhale".
        static const char* names[] = { "Inhale", "HoldIn", "Exhale", "HoldOut" };
        return Get<Model::BreathSector>(std::string("Page/Sectors/") + names[int(type)]);
    }
    std::string Caption() { return Get<Engine::Text>("Page/Caption").text; }
    std::string Counter(Core::SectorType type) { return SectorOf(type).counter->text; }
    float Ring(Core::SectorType type) { return SectorOf(type).scetor->FillAmount(); }
    std::string Clock() { return Get<Engine::Text>("Page/Checklist/Clock").text; }
    Core::CountdownManager& ClockManager() { return Get<Core::CountdownManager>("Page/Checklist/Clock"); }
    Controller::CurrentTrainingController& Checklist() { return Get<Controller::CurrentTrainingController>("Page/Checklist"); }
    CountingDialog& Dialog() { return Get<CountingDialog>("CompleteDialog"); }
    std::vector<std::string>& ProbeCalls() { return Get<BindingProbe>("Probe").calls; }
    FakeReward& Reward() { return Get<FakeReward>("CompleteDialog"); }
    float TotalTime() { return Controller::Save::SaveUserController::Model->amountTrainingTime; }
    // The index is a position in the saved list counted from 0, not a level number, and the record
    // must already exist.
    Controller::Save::Training& Record(int index) { return (*Controller::Save::SaveTrainingController::List)[std::size_t(index)]; }

    // Calls the click handlers directly, without a pointer event. Nothing here checks that the
    // button is shown, so a test that cares asks ShownButton first.
    void Play() { Get<Engine::Button>("Page/Controls/Play").onClick.Invoke(); }
    void PressPause() { Get<Engine::Button>("Page/Controls/Pause").onClick.Invoke(); }
    // "play" or "pause": which of the two buttons is shown.
    std::string ShownButton()
    {
        // Both alphas are compared with exactly 1, so a button that is partly faded counts as not
        // shown. If both are shown or neither is, the answer is "mixed".
        bool play = Get<Engine::CanvasGroup>("Page/Controls/Play").alpha == 1;
        bool pause = Get<Engine::CanvasGroup>("Page/Controls/Pause").alpha == 1;
        return play && !pause ? "play" : pause && !play ? "pause"
                                                        : "mixed";
    }

    // The rows under the checklist's content as "1", "2✓", ..., including those about to go.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (auto& child : (*Find("Page/Checklist/Rows"))->Children()) {
            auto* item = child->GetComponent<Model::CheckItem>();
            // A ticked row is its label followed by a plus sign, so a ticked "2" reads "2+".
            // ActiveSelf looks at the tick's own flag. Every child under Rows must carry a
            // CheckItem, since the pointer is used unchecked.
            rows.push_back(item->text->text + (item->check->ActiveSelf() ? "+" : ""));
        }
        return rows;
    }

    // The clips played since the last call.
    static std::vector<std::string> Played()
    {
        std::vector<std::string> clips;
        for (auto& play : Engine::AudioOutput::Recorded())
            clips.push_back(play.clip);
        // Emptying the record is what makes each call return only new clips; a test that wants to
        // ignore earlier sounds can call this and drop the result.
        Engine::AudioOutput::ClearRecorded();
        return clips;
    }

    // Runs frames until `done` holds (true) or `limit` seconds have passed (false), noting every
    // caption that a frame ends with when it differs from the last one noted.
    bool RunUntil(const std::function<bool()>& done, float limit = 120)
    {
        // The limit is simulated time, not real time: 120 seconds are about 7200 frames. The
        // condition is asked before each frame, so if it already holds no frame runs.
        for (int frame = 0; frame < int(limit / FRAME); ++frame) {
            if (done())
                return true;
            Step();
        }
        // Asked once more, because the last frame of the loop may have made the condition true.
        return done();
    }

    // Only changes are noted: frames ending with "Inhale", "Inhale", "Exhale" add two entries. A
    // caption that is set and replaced within a single frame is not seen.
    void Step(int frames = 1)
    {
        for (int i = 0; i < frames; ++i) {
            loop.Step(FRAME);
            if (captions.empty() || captions.back() != Caption())
                captions.push_back(Caption());
        }
    }

    // Members are destroyed in reverse order, so the scene and its loop go before the levels and
    // the sandbox they draw on. Keep these first.
    StoreTest::StoreSandbox sandbox;
    // A deque, because adding at its end leaves references to earlier elements valid. With a
    // vector, a second AddLevel could invalidate the reference returned by the first.
    std::deque<Model::TrainingData> levels;
    // A JSON array of paths seen from the page object, pasted into the scene as it stands. A test
    // changes it before Load.
    std::string sectorOrder = R"(["Sectors/Inhale", "Sectors/HoldIn", "Sectors/Exhale", "Sectors/HoldOut"])";
    std::string pageFields;
    Engine::Scene scene;
    // Bound to `scene`, which must therefore be declared above it.
    Engine::FrameLoop loop { scene };
    // Null until Load succeeds; the component belongs to the scene.
    Managers::BreathManager* page = nullptr;
    std::vector<std::string> captions;
};

}
