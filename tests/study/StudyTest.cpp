/*
 * Checks the study texts on their own and the study list in a small scene. The first tests hand
 * StudyData or marked text straight to StudyTexts and StudyMarkup and compare the strings that
 * come back. The list tests share a fixture: SetUp registers the component types and gives
 * articles to some catalogue levels, and Build then loads the scene and keeps pointers to the
 * list, the reader, the lock dialog and the study tab. A test taps rows or sends the back key and
 * reads the result from those same objects, so Build has to come before anything that touches a
 * row or a pointer.
 */
#include "app/core/CoreModule.h"
#include "app/core/StudyData.h"
#include "app/core/TrainingData.h"
#include "app/i18n/TranslateController.h"
#include "app/shell/Dialog.h"
#include "app/shell/PageSwitcherController.h"
#include "app/shell/ShellModule.h"
#include "app/store/SaveTrainingController.h"
#include "app/study/StudyController.h"
#include "app/study/StudyItem.h"
#include "app/study/StudyMarkup.h"
#include "app/study/StudyModule.h"
#include "app/study/StudyTexts.h"
#include "app/study/StudyViewController.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EngineTypes.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Input.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <deque>

using Controller::StudyController;
using Controller::Save::SaveTrainingController;
using Engine::SystemLanguage;
using Model::StudyData;
using Model::StudyTexts;

namespace {

TEST(StudyTextsTest, ATranslationForTheLanguageWinsAndEachMissingPartFallsBackToTheDefault)
{
    StudyData data;
    data.title = "Default title";
    data.description = "Default text";
    data.translations = { { "Заголовок", "Текст", SystemLanguage::Russian }, { "", "English text", SystemLanguage::English },
        { "Second", "Second text", SystemLanguage::English } };
    EXPECT_EQ(StudyTexts::Title(data, SystemLanguage::Russian), "Заголовок");
    EXPECT_EQ(StudyTexts::Description(data, SystemLanguage::Russian), "Текст");
    // Only the first English entry counts: its title is missing, its text is there.
    EXPECT_EQ(StudyTexts::Title(data, SystemLanguage::English), "Default title");
    EXPECT_EQ(StudyTexts::Description(data, SystemLanguage::English), "English text");
    // Keeps just the Russian entry. English now has no entry at all, and both parts come from the
    // defaults.
    data.translations.resize(1);
    EXPECT_EQ(StudyTexts::Title(data, SystemLanguage::English), "Default title");
    EXPECT_EQ(StudyTexts::Description(data, SystemLanguage::English), "Default text");
}

TEST(StudyMarkupTest, MarksReadAsWhatTheyShowAndListTheirFacts)
{
    // Each pair is a source text and what a reader sees. A mark [[name=value|words]] reads as its
    // words, one without words reads as its value (holdIn=8 gives "8"), and a mark that is never
    // closed stays as typed.
    const std::pair<const char*, const char*> cases[] = {
        { "Plain text.", "Plain text." },
        { "An exhale of [[exhale=12|twelve seconds]].", "An exhale of twelve seconds." },
        { "[[holdIn=8]] and [[holdOut=6|шесть]]", "8 and шесть" },
        { "An unclosed [[exhale=12 stays", "An unclosed [[exhale=12 stays" },
        { "", "" },
    };
    for (auto [text, plain] : cases)
        EXPECT_EQ(Model::StudyMarkup::Plain(text), plain) << text;
    auto facts = Model::StudyMarkup::Facts("Bands [[band=0-10|up to 10]] and [[minutes=6.5|six and a half]].");
    ASSERT_EQ(facts.size(), 2u);
    // Facts come in the order of the text and keep their values as strings, so a range such as
    // 0-10 fits beside a number such as 6.5.
    EXPECT_EQ(facts[0].name, "band");
    EXPECT_EQ(facts[0].value, "0-10");
    EXPECT_EQ(facts[0].shown, "up to 10");
    EXPECT_EQ(facts[1].name, "minutes");
    EXPECT_EQ(facts[1].value, "6.5");
}

TEST(StudyTextsTest, TheReaderShowsAnArticleWithoutItsMarks)
{
    StudyData data;
    data.description = "Exhale for [[exhale=12|twelve]] seconds.";
    data.translations = { { "Заголовок", "Выдох [[exhale=12|двенадцать]] секунд.", SystemLanguage::Russian } };
    // No English entry exists here, so this covers the marks in the default text; the Russian
    // check below covers those in a translation.
    EXPECT_EQ(StudyTexts::Description(data, SystemLanguage::English), "Exhale for twelve seconds.");
    EXPECT_EQ(StudyTexts::Description(data, SystemLanguage::Russian), "Выдох двенадцать секунд.");
}

// Gives each test its own catalogue, articles and scene. The pointers at the end are null until
// Build sets them, and they point into the scene's components, so they are good no longer than the
// scene is.
class StudyListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene names its components as strings, so the types have to be registered before
        // Build loads it.
        Engine::RegisterEngineTypes();
        CoreModule::RegisterTypes();
        ShellModule::RegisterTypes();
        StudyModule::RegisterTypes();
        auto catalogue = sandbox.UseCatalogue({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 });
        for (auto* level : catalogue) {
            // Leaves two gaps in the catalogue: of ten levels, eight get an article.
            if (level->level == 2 || level->level == 5)
                continue;
            auto& article = articles.emplace_back();
            article.title = "Article " + std::to_string(level->level);
            article.description = "Text " + std::to_string(level->level);
            article.isOpen = level->level == 9;
            // The catalogue hands its levels out as const, so the article is attached through a
            // cast.
            const_cast<Model::TrainingData*>(level)->studyData = &article;
        }
    }

    // Pastes firstLevels into the scene text, so a test that wants another order sets it before
    // the call. A failed load ends only this method: the test goes on with the pointers still
    // null.
    void Build()
    {
        // Component fields name other objects by path: the list finds its row template as a child
        // and the reader through "..". The article text is 3000 high in a reader of 1000, which
        // leaves room to scroll.
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(R"({"name": "Root", "children": [
            {"name": "Tabs", "components": {"PageSwitcherController": {"pages": [{"element": "Page0", "button": "Tab0"}, {"element": "Page1", "button": "Tab1"}]}},
             "children": [{"name": "Page0", "components": {"CanvasGroup": {}}}, {"name": "Tab0", "components": {"CanvasGroup": {}}},
                          {"name": "Page1", "components": {"CanvasGroup": {}}}, {"name": "Tab1", "components": {"CanvasGroup": {}}}]},
            {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0}, "Button": {}}},
            {"name": "Locked", "components": {"CanvasGroup": {"alpha": 0}, "Dialog": {"overlay": "../Overlay"}}},
            {"name": "Reader", "rect": {"size": [1000, 1000]}, "components": {"CanvasGroup": {"alpha": 0}, "ScrollView": {"content": "Text"},
             "StudyViewController": {"title": "Title", "description": "Text"}},
             "children": [{"name": "Title", "components": {"Text": {}}}, {"name": "Text", "rect": {"size": [1000, 3000]}, "components": {"Text": {}}}]},
            {"name": "List", "components": {"StudyController": {"scroll": "Scroll", "studyTemplate": "Row", "view": "../Reader", "lockDialog": "../Locked", "firstLevels": )"
                                                                               + firstLevels + R"(}},
             "children": [
               {"name": "Scroll", "components": {"ScrollView": {"content": "Content"}}, "children": [{"name": "Content", "components": {"VerticalLayoutGroup": {}}}]},
               {"name": "Row", "template": true, "rect": {"size": [800, 100]},
                "components": {"Image": {}, "Button": {}, "StudyItem": {"title": "Title", "level": "Level", "lockImage": "Lock"}},
                "children": [{"name": "Title", "components": {"Text": {}}}, {"name": "Level", "components": {"Text": {}}}, {"name": "Lock"}]}]}]})"));
        ASSERT_TRUE(loaded) << loaded.GetError().message;
        list = (*scene.Find("Root/List"))->GetComponent<StudyController>();
        reader = (*scene.Find("Root/Reader"))->GetComponent<Controller::StudyViewController>();
        locked = (*scene.Find("Root/Locked"))->GetComponent<Core::Dialog>();
        tab = (*scene.Find("Root/Tabs/Tab1"))->GetComponent<Engine::CanvasGroup>();
    }

    // Takes a level number, not a position, and may be asked only for a level that has a row; 2
    // and 5 have none.
    Model::StudyItem& Row(int level) { return *list->studies.at(level); }
    // Reads what the row shows, not what the save record says. The two differ between a change of
    // the record and the next UpdateList.
    bool Locked(int level) { return Row(level).lockImage->ActiveSelf(); }
    void Tap(int level) { Row(level).button->onClick.Invoke(); }
    // Reports the key and then runs a frame, so a check made afterwards sees the outcome of both.
    void PressBack()
    {
        Engine::Input::ReportKeyDown(Engine::Key::Escape);
        loop.Step(0.1f);
    }

    StoreTest::StoreSandbox sandbox;
    // The levels hold pointers to these elements. A deque leaves earlier elements in place when
    // one is added at the end, which a vector would not promise.
    std::deque<StudyData> articles;
    // The list's firstLevels, as the scene writes it.
    std::string firstLevels = "[]";
    Engine::Scene scene;
    // Takes the scene in its initializer, so it has to be declared after it.
    Engine::FrameLoop loop { scene };
    StudyController* list = nullptr;
    Controller::StudyViewController* reader = nullptr;
    Core::Dialog* locked = nullptr;
    Engine::CanvasGroup* tab = nullptr;
};

TEST_F(StudyListTest, LevelsWithoutAnArticleHaveNoRowAndTheRowsFollowTheLevelOrder)
{
    Build();
    std::vector<int> keys;
    for (auto& [level, row] : list->studies)
        keys.push_back(level);
    EXPECT_EQ(keys, (std::vector<int> { 1, 3, 4, 6, 7, 8, 9, 10 }));
    auto& content = *(*scene.Find("Root/List/Scroll/Content"));
    ASSERT_EQ(content.Children().size(), 8u);
    // Position counts rows, not levels: index 1 is level 3, because level 2 has no row.
    EXPECT_EQ(content.Children()[1]->name, "Study3");
    EXPECT_EQ(Row(3).title->text, "Article 3");
    EXPECT_EQ(Row(3).level->text, "3");
    // Only level 1 is open at a first start; level 9's article is marked open.
    EXPECT_FALSE(Locked(1));
    EXPECT_TRUE(Locked(3));
    EXPECT_FALSE(Locked(9));
}

TEST_F(StudyListTest, TheFirstLevelsStandAtTheTopInTheirOrderAndKeepTheirLevelNumbers)
{
    firstLevels = "[9, 4]";
    Build();
    std::vector<std::string> names;
    for (auto& child : (*scene.Find("Root/List/Scroll/Content"))->Children())
        names.push_back(child->name);
    // 9 and 4 come first as given; the others follow in level order and neither of the two appears
    // again.
    EXPECT_EQ(names, (std::vector<std::string> { "Study9", "Study4", "Study1", "Study3", "Study6", "Study7", "Study8", "Study10" }));
    EXPECT_EQ(Row(9).level->text, "9");
    EXPECT_EQ(Row(4).level->text, "4");
}

TEST_F(StudyListTest, ALockedRowOpensTheLockDialogAndAnOpenedLevelReadsBeforeItsMarkerGoes)
{
    Build();
    Tap(3);
    EXPECT_TRUE(locked->isOpen);
    EXPECT_FALSE(reader->IsVisible);
    locked->Close();

    (*SaveTrainingController::List)[2].isOpen = true;
    // Index 2 holds the record of level 3. Changing it does not redraw the row, so the lock still
    // shows, yet the tap below goes by the record and opens the reader.
    EXPECT_TRUE(Locked(3));
    Tap(3);
    EXPECT_FALSE(locked->isOpen);
    EXPECT_TRUE(reader->IsVisible);
    EXPECT_EQ(reader->title->text, "Article 3");
    EXPECT_EQ(reader->description->text, "Text 3");
    list->UpdateList();
    EXPECT_FALSE(Locked(3));
}

TEST_F(StudyListTest, TheBackKeyClosesTheReaderOnceAndLeavesTheStudyTabUnpressable)
{
    Build();
    auto& pages = Controller::PageSwitcherController::Instance();
    pages.SwitchPage(1);
    Tap(9);
    EXPECT_TRUE(reader->IsVisible);
    EXPECT_EQ(reader->group->alpha, 1.0f);
    EXPECT_TRUE(tab->interactable);
    PressBack();
    EXPECT_FALSE(reader->IsVisible);
    EXPECT_EQ(reader->group->alpha, 0.0f);
    EXPECT_FALSE(tab->interactable);
    // A second press does nothing: the study page stays.
    PressBack();
    EXPECT_EQ(pages.currentPage, 1);
    EXPECT_EQ(pages.pages[1].element->alpha, 1.0f);
    EXPECT_FALSE(tab->interactable);
    // Set back by hand, so that a third press that closed anything would show as false again.
    tab->interactable = true;
    PressBack();
    EXPECT_TRUE(tab->interactable);

    // HideView closes an open reader and lets the tab be pressed; on a closed one it does nothing.
    Tap(1);
    // The flag is first set to false, so the true below can only come from HideView. The second
    // round sets it to false again and expects it to stay that way, because the reader is already
    // closed.
    tab->interactable = false;
    reader->HideView();
    EXPECT_FALSE(reader->IsVisible);
    EXPECT_TRUE(tab->interactable);
    tab->interactable = false;
    reader->HideView();
    EXPECT_FALSE(tab->interactable);
}

}

// Leaving the study page hides an open reader (the tabs bind HideView): behind another page it
// takes no back key, and the study tab can be pressed to come back.
TEST_F(StudyListTest, AReaderHiddenOnLeavingThePageTakesNoBackKeyAndKeepsTheStudyTabPressable)
{
    Build();
    auto& pages = Controller::PageSwitcherController::Instance();
    pages.SwitchPage(1);
    Tap(1);
    pages.SwitchPage(0);
    // This scene has no binding from the tabs to HideView, so the test makes the call itself after
    // switching the page.
    reader->HideView();
    EXPECT_FALSE(reader->IsVisible);
    EXPECT_EQ(reader->group->alpha, 0.0f);
    PressBack();
    // Closing by the back key turns the tab off, as the test before shows; a tab that is still on
    // means the reader did not take the key.
    EXPECT_TRUE(tab->interactable);
    EXPECT_EQ(pages.currentPage, 0);
}

TEST_F(StudyListTest, EveryArticleOpensAtItsTop)
{
    Build();
    auto* scroll = reader->Object().GetComponent<Engine::ScrollView>();
    Tap(1);
    // The text is 2000 longer than the view, so an offset of 1500 lies within the range.
    scroll->ScrollBy({ 0, 1500 });
    ASSERT_EQ(scroll->Offset().y, 1500.0f);
    reader->CloseView();
    Tap(9);
    EXPECT_EQ(reader->title->text, "Article 9");
    // Both articles share one ScrollView. Without a return to the top on opening, article 9 would
    // start 1500 down, where article 1 was left.
    EXPECT_EQ(scroll->Offset().y, 0.0f);
}
