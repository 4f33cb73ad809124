#include "app/i18n/FocusSpeech.h"
#include "app/i18n/SpokenLabel.h"
#include "app/i18n/TranslateData.h"
#include "app/i18n/TranslateText.h"
#include "app/main/AppTypes.h"
#include "app/shell/Dialog.h"
#include "app/shell/PageSwitcherController.h"
#include "app/shell/TipController.h"
#include "engine/assets/Resources.h"
#include "engine/core/MainThread.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Device.h"
#include "engine/services/Speech.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/InputField.h"
#include "engine/ui/KeyboardFocus.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <set>

using Engine::SystemLanguage;

// Every widget the keyboard can reach has a name the self-voicing says, in both languages.
namespace {

std::filesystem::path SourceDir()
{
    const char* dir = std::getenv("KELVARA_SOURCE_DIR");
    return dir ? dir : ".";
}

bool BothLanguages(const Model::TranslateData* data)
{
    if (!data)
        return false;
    for (auto language : { SystemLanguage::English, SystemLanguage::Russian }) {
        auto value = data->ValueFor(language);
        if (!value || value->empty())
            return false;
    }
    return true;
}

// The first label below `object` (itself included) that carries a translated text.
const Model::TranslateText* TranslatedLabel(const Engine::SceneObject& object)
{
    if (auto* translated = object.GetComponent<Model::TranslateText>(); translated && object.GetComponent<Engine::Text>())
        return translated;
    for (auto& child : object.Children()) {
        if (auto* found = TranslatedLabel(*child))
            return found;
    }
    return nullptr;
}

void CollectWidgets(const Engine::SceneObject& object, std::vector<const Engine::Selectable*>& out)
{
    for (auto* widget : object.GetComponents<Engine::Selectable>())
        out.push_back(widget);
    for (auto& child : object.Children())
        CollectWidgets(*child, out);
}

// One scene for the suite: the application's statics hold the first scene's data.
class SpokenLabelsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Main::RegisterAppTypes();
        data = std::make_unique<Testing::TemporaryFolder>("kelvara-spoken");
        Engine::Device::SetDataDirectory(data->path);
        Engine::Resources::SetContentRoot(SourceDir() / "content");
        scene = std::make_unique<Engine::Scene>();
        auto loaded = Engine::SceneLoader::LoadFile(*scene, SourceDir() / "content" / "scenes" / "main.json");
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        loop = std::make_unique<Engine::FrameLoop>(*scene);
    }
    static void TearDownTestSuite()
    {
        Engine::EventSystem::Reset();
        loop.reset();
        scene.reset();
        Engine::ThreadPool::Shared().WaitIdle();
        Engine::MainThread::Drain();
        Engine::Resources::SetContentRoot("content");
        data.reset();
    }

    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            loop->Step(1.0f / 60);
    }

    // Tab from wherever the focus is round to where it started: every widget a pointer could
    // press now, each with the name it is said by.
    static std::vector<std::pair<std::string, std::string>> WalkFocus()
    {
        std::vector<std::pair<std::string, std::string>> walked;
        std::set<const Engine::Selectable*> seen;
        Engine::KeyboardFocus::Reset();
        for (int i = 0; i < 200; ++i) {
            Engine::EventSystem::KeyDown(*scene, Engine::Key::Tab);
            Frames(1);
            auto* widget = Engine::KeyboardFocus::Current();
            if (!widget || !seen.insert(widget).second)
                break;
            walked.emplace_back(widget->Object().Path(), Model::FocusSpeech::Label(*widget));
        }
        return walked;
    }

    static inline std::unique_ptr<Testing::TemporaryFolder> data;
    static inline std::unique_ptr<Engine::Scene> scene;
    static inline std::unique_ptr<Engine::FrameLoop> loop;
};

}

// Rows of lists are named by the data they are bound to; every other widget by a text asset that
// has both languages: its own SpokenLabel's, or that of the first translated label on it.
TEST_F(SpokenLabelsTest, EveryWidgetOfTheSceneHasANameInBothLanguages)
{
    std::vector<const Engine::Selectable*> widgets;
    CollectWidgets(scene->Root(), widgets);
    ASSERT_GT(widgets.size(), 50u);
    for (auto* widget : widgets) {
        const auto& object = widget->Object();
        if (auto* spoken = object.GetComponent<Model::SpokenLabel>()) {
            EXPECT_TRUE(spoken->bound || BothLanguages(spoken->data)) << object.Path() << ": its SpokenLabel names no text in both languages";
            continue;
        }
        if (dynamic_cast<const Engine::InputField*>(widget)) {
            ADD_FAILURE() << object.Path() << ": a field is named by a SpokenLabel (its label is what was typed)";
            continue;
        }
        auto* label = TranslatedLabel(object);
        EXPECT_TRUE(label && BothLanguages(label->data)) << object.Path() << ": no SpokenLabel and no translated label";
    }
}

// The pages and the dialogs as the keyboard walks them: each widget Tab reaches is said with a
// name, not as a bare "button".
TEST_F(SpokenLabelsTest, TabReachesNoWidgetWithoutANameOnAnyPageOrDialog)
{
    Frames(2);
    if (auto tips = scene->Find("//Tips"); tips) {
        auto* controller = (*tips)->GetComponent<Controller::TipController>();
        ASSERT_NE(controller, nullptr);
        for (auto first = WalkFocus(); auto& [path, label] : first)
            EXPECT_FALSE(label.empty()) << path;
        for (int i = 0; i < 4; ++i)
            controller->Click();
        Frames(2);
    }
    auto switchers = scene->Root().GetComponentsInChildren<Controller::PageSwitcherController>(true);
    ASSERT_EQ(switchers.size(), 1u);
    auto* pages = switchers.front();
    std::vector<Core::Dialog*> dialogs = scene->Root().GetComponentsInChildren<Core::Dialog>(true);
    for (auto* dialog : dialogs)
        dialog->Close();
    Frames(2);
    std::size_t reached = 0;
    for (int page = 0; page < int(pages->pages.size()); ++page) {
        pages->SwitchPage(page);
        Frames(2);
        for (auto& [path, label] : WalkFocus()) {
            ++reached;
            EXPECT_FALSE(label.empty()) << "page " << page << ": " << path;
        }
    }
    pages->SwitchPage(0);
    for (auto* dialog : dialogs) {
        dialog->Open();
        Frames(2);
        for (auto& [path, label] : WalkFocus()) {
            ++reached;
            EXPECT_FALSE(label.empty()) << dialog->Object().Path() << ": " << path;
        }
        dialog->Close();
        Frames(2);
    }
    EXPECT_GT(reached, 60u);
}
