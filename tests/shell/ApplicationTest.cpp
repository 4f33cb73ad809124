/*
 * Drives shell components through scenes built from JSON text and reads the outcome back from the
 * profile model, canvas groups, log lines and device layer. The application tests run one or more
 * starts against a single profile, with the clock pinned so that days and hours are exact. The
 * page, tip and sign-in tests load a component with the objects it refers to, call it directly and
 * compare what is visible or pressable. The clock override, URL opener and module settings outlive
 * a scene, so whoever sets them also resets them.
 */
#include "app/shell/Application.h"
#include "app/shell/PageSwitcherController.h"
#include "engine/ui/Input.h"
#include "app/shell/ShellModule.h"
#include "app/shell/SignInController.h"
#include "app/shell/TipController.h"
#include "app/shell/Dialog.h"
#include "app/store/SaveUserController.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "tests/shell/ShellTestScene.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

using Controller::PageSwitcherController;
using Controller::Save::SaveUserController;
using Engine::DateTime;

namespace {

// Day and hour must form a real moment of March 2026, because the result is dereferenced straight
// away.
std::int64_t At(int day, int hour = 10) { return *DateTime::FromParts(2026, 3, day, hour); }

class ApplicationTest : public ::testing::Test {
protected:
    // The override is static and would otherwise carry the pinned time into the next test.
    void TearDown() override { DateTime::SetNowOverride(std::nullopt); }

    // One start of the application: the component is created, then the scene goes away.
    void Start(std::int64_t now)
    {
        // The clock is pinned before loading because the component reads the time while it is
        // created. The scene is local, so the session end is stored on return with the same `now`.
        DateTime::SetNowOverride(now);
        ShellTestScene test;
        test.Load(R"({"name": "App", "components": {"Application": {}}})");
    }

    // Lives for the whole test while each start has its own scene, so profile changes carry over
    // from one start to the next.
    StoreTest::StoreSandbox sandbox;
};

// Records the order of the profile changes an application start makes.
TEST_F(ApplicationTest, FirstStartSetsInstallDateBeforeTheFirstSessionCheckAndKeepsTheScreenAwake)
{
    // Begins with a different value, so the NEVER_SLEEP found below must have been set by the
    // start.
    Engine::Device::SetSleepTimeout(Engine::Device::SYSTEM_SETTING);
    DateTime::SetNowOverride(At(1));
    {
        ShellTestScene test;
        test.Load(R"({"name": "App", "components": {"Application": {}}})");
        EXPECT_EQ(SaveUserController::Model->installDay, At(1));
        // The very first start only records the session: nothing to reset.
        EXPECT_EQ(SaveUserController::Model->lastSession, At(1));
        EXPECT_EQ(Engine::Device::SleepTimeout(), Engine::Device::NEVER_SLEEP);
        // Moves the clock while the component is still alive: the scene is destroyed at the
        // closing brace, so 11:00 can only be the end of the session, not its 10:00 start.
        DateTime::SetNowOverride(At(1, 11));
    }
    // The destruction step stores the session end.
    EXPECT_EQ(SaveUserController::Model->lastSession, At(1, 11));
}

TEST_F(ApplicationTest, StartOnANewDayResetsTheTrainingCountAndASecondStartThatDayDoesNot)
{
    // Day 1 is recorded, two trainings raise the count to 2, and the start on day 2 brings it back
    // to 0 without touching the install day.
    Start(At(1));
    SaveUserController::AddTraining();
    SaveUserController::AddTraining();
    Start(At(2));
    EXPECT_EQ(SaveUserController::Model->trainingCount, 0);
    EXPECT_EQ(SaveUserController::Model->installDay, At(1));
    SaveUserController::AddTraining();
    // Five hours later but still day 2, so the one training counted since the reset is kept.
    Start(At(2, 15));
    EXPECT_EQ(SaveUserController::Model->trainingCount, 1);
}

TEST_F(ApplicationTest, EmailLinkEscapesSpacesAsPercent20AndNeverPlus)
{
    Core::AppSettings settings;
    settings.supportEmail = "support@kelvara.app";
    // The link takes its address from these settings, so they have to be in place before EmailLink
    // is called.
    ShellModule::SetUp(std::make_shared<const Core::AppSettings>(settings));
    // A space becomes %20 and a real plus becomes %2B, so no plus is left that a mail program
    // could show in place of a space.
    EXPECT_EQ(Core::Application::MyEscapeURL("a b+c"), "a%20b%2Bc");
    std::string link = Core::Application::EmailLink();
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix check.
    EXPECT_EQ(link.rfind("mailto:support@kelvara.app?subject=Kelvara%2F", 0), 0u) << link;
    // Text outside ASCII is escaped byte by byte, so one two-byte UTF-8 letter gives two escapes,
    // such as %D0%92.
    EXPECT_NE(link.find("&body=Your%20text%2F%D0%92%D0%B0%D1%88%D0%B5%20"), std::string::npos) << link;
    EXPECT_EQ(link.find('+'), std::string::npos) << link;

    // Keeps the URL for LastOpenedURL instead of handing it to the system.
    Engine::Device::SetURLOpener(&Engine::Device::RecordOnly);
    ShellTestScene test;
    auto& application = test.scene.CreateObject("App").AddComponent<Core::Application>();
    application.SendEmail();
    EXPECT_EQ(Engine::Device::LastOpenedURL(), link);
    Engine::Device::SetURLOpener({});
    ShellModule::SetUp(nullptr);
}

class PageSwitcherTest : public ::testing::Test {
protected:
    // Joins the page list and the child objects in one loop so that their names match. Two pages
    // give the list entries Page0/Tab0 and Page1/Tab1 and the children Page0, Tab0, Page1, Tab1.
    // The returned component belongs to the scene.
    PageSwitcherController& Make(int pages)
    {
        std::string list, children;
        for (int i = 0; i < pages; ++i) {
            std::string n = std::to_string(i);
            list += std::string(i ? "," : "") + R"({"element": "Page)" + n + R"(", "button": "Tab)" + n + R"("})";
            children += std::string(i ? "," : "") + R"({"name": "Page)" + n + R"(", "components": {"CanvasGroup": {}}}, {"name": "Tab)" + n
                + R"(", "components": {"CanvasGroup": {}}})";
        }
        test.Load(R"({"name": "Pages", "components": {"PageSwitcherController": {"pages": [)" + list + R"(]}}, "children": [)" + children + "]}");
        return test.Get<PageSwitcherController>("Pages");
    }

    // A page counts as shown only when it is fully opaque and interactable; a page with just one
    // of the two reads as false.
    static std::vector<bool> Shown(const PageSwitcherController& switcher)
    {
        std::vector<bool> out;
        for (auto& page : switcher.pages)
            out.push_back(page.element->alpha == 1.0f && page.element->interactable);
        return out;
    }
    static std::vector<bool> Pressable(const PageSwitcherController& switcher)
    {
        std::vector<bool> out;
        for (auto& page : switcher.pages)
            out.push_back(page.button->interactable);
        return out;
    }

    // Declared before the scene, so it is destroyed after it and components can still reach the
    // profile while they go away.
    StoreTest::StoreSandbox sandbox;
    ShellTestScene test;
};

TEST_F(PageSwitcherTest, CreationShowsPageZeroAndSwitchPageLeavesOnlyTheCurrentTabUnpressable)
{
    auto& switcher = Make(3);
    EXPECT_EQ(Shown(switcher), (std::vector<bool> { true, false, false }));
    EXPECT_EQ(Pressable(switcher), (std::vector<bool> { false, true, true }));
    switcher.SwitchPage(2);
    EXPECT_EQ(Shown(switcher), (std::vector<bool> { false, false, true }));
    EXPECT_EQ(Pressable(switcher), (std::vector<bool> { true, true, false }));
}

TEST_F(PageSwitcherTest, IndicesOutsideThePagesAreIgnoredBySwitchPageAndManageButton)
{
    auto& switcher = Make(3);
    // Starts from page 1 so that a bad index falling back to page 0 would be noticed.
    switcher.SwitchPage(1);
    // One below the range, the first index past three pages, and one further out.
    for (int index : { -1, 3, 7 }) {
        switcher.SwitchPage(index);
        switcher.ManageButton(index, true);
        EXPECT_EQ(Shown(switcher), (std::vector<bool> { false, true, false })) << index;
        EXPECT_EQ(Pressable(switcher), (std::vector<bool> { true, false, true })) << index;
    }
    // Index 3 went to both methods, yet this message appears once, so ManageButton does not report
    // through SwitchPage.
    EXPECT_EQ(sandbox.LinesContaining("SwitchPage(): no page 3 among 3").size(), 1u);
    // ManageButton changes the tab alone: tab 1 becomes pressable and tab 0 does not, while page 1
    // stays shown.
    switcher.ManageButton(1, true);
    switcher.ManageButton(0, false);
    EXPECT_EQ(Pressable(switcher), (std::vector<bool> { false, true, true }));
    EXPECT_EQ(Shown(switcher), (std::vector<bool> { false, true, false }));
}

// The back key closes what is open and nothing else: it never switches the page.
TEST_F(PageSwitcherTest, TheBackKeyClosesAnOpenDialogAndNeverSwitchesThePage)
{
    auto& switcher = Make(3);
    auto& dialog = test.Load(R"({"name": "Dialog", "children": [
        {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0}, "Button": {}}},
        {"name": "Panel", "components": {"CanvasGroup": {"alpha": 0}, "Dialog": {"overlay": "../Overlay", "isCancelable": true}}}]})");
    auto* panel = dialog.Find("Panel")->GetComponent<Core::Dialog>();
    // Reporting the key is not enough; the dialog reacts to it in the frame that follows.
    auto back = [&] {
        Engine::Input::ReportKeyDown(Engine::Key::Escape);
        test.Step();
    };
    switcher.SwitchPage(2);
    panel->Open();
    back();
    EXPECT_FALSE(panel->isOpen);
    EXPECT_EQ(Shown(switcher), (std::vector<bool> { false, false, true }));
    // Nothing is open any more, so these presses would reveal a back key that falls through to the
    // pages.
    for (int press = 0; press < 2; ++press) {
        back();
        EXPECT_EQ(Shown(switcher), (std::vector<bool> { false, false, true }));
        EXPECT_EQ(Pressable(switcher), (std::vector<bool> { true, true, false }));
        EXPECT_EQ(switcher.currentPage, 2);
    }
}

TEST_F(PageSwitcherTest, InstanceFindsOrCreatesOneAndSearchesAgainAfterDestruction)
{
    auto& created = PageSwitcherController::Instance();
    EXPECT_EQ(created.Object().name, "PageSwitcherController");
    EXPECT_EQ(&PageSwitcherController::Instance(), &created);
    // The next lookup must not return the destroyed switcher, so Instance has to search the scene
    // again and find the loaded one.
    test.scene.Destroy(created.Object());
    test.Step();
    auto& found = Make(2);
    EXPECT_EQ(&PageSwitcherController::Instance(), &found);
}

class TipControllerTest : public ::testing::Test {
protected:
    // The scene hides the first tip and leaves the other two at their default alpha, so the
    // expected start of 1, 0, 0 has to come from the controller. Returns null when the Tips object
    // is not found.
    Controller::TipController* Make()
    {
        test.Load(R"({"name": "Root", "children": [
            {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0}, "Button": {}}},
            {"name": "Welcome", "components": {"CanvasGroup": {"alpha": 0}, "Dialog": {"overlay": "../Overlay"}}},
            {"name": "Tips", "components": {"TipController": {"tips": ["Tip1", "Tip2", "Tip3"], "welcomeDialog": "../Welcome"}},
             "children": [{"name": "Tip1", "components": {"CanvasGroup": {"alpha": 0}}},
                          {"name": "Tip2", "components": {"CanvasGroup": {}}},
                          {"name": "Tip3", "components": {"CanvasGroup": {}}}]}]})");
        auto found = test.scene.Find("Root/Tips");
        return found ? (*found)->GetComponent<Controller::TipController>() : nullptr;
    }
    std::vector<float> Alphas(Controller::TipController& tips)
    {
        std::vector<float> out;
        for (auto& tip : tips.tips)
            out.push_back(tip->alpha);
        return out;
    }

    StoreTest::StoreSandbox sandbox;
    ShellTestScene test;
};

TEST_F(TipControllerTest, ThreeTipsShowOneAfterAnotherThenTheWelcomeDialogOpensAndTheTipsGo)
{
    auto* tips = Make();
    ASSERT_NE(tips, nullptr);
    auto& welcome = test.Get<Core::Dialog>("Root/Welcome");
    EXPECT_EQ(Alphas(*tips), (std::vector<float> { 1, 0, 0 }));
    tips->Click();
    EXPECT_EQ(Alphas(*tips), (std::vector<float> { 0, 1, 0 }));
    tips->Click();
    EXPECT_EQ(Alphas(*tips), (std::vector<float> { 0, 0, 1 }));
    EXPECT_FALSE(welcome.isOpen);
    // The click after the last tip opens the welcome dialog and sets the profile flag at once; the
    // object itself goes with the next frame.
    tips->Click();
    EXPECT_TRUE(welcome.isOpen);
    EXPECT_TRUE(SaveUserController::Model->isTip);
    test.Step();
    EXPECT_FALSE(test.scene.Find("Root/Tips"));
}

TEST_F(TipControllerTest, WithTheFlagSetTheTipsAreGoneBeforeTheFirstFrameAndNoDialogOpens)
{
    // Must come before Make, because the controller decides during creation whether the tips are
    // shown.
    SaveUserController::CompleteTtp();
    auto* tips = Make();
    ASSERT_NE(tips, nullptr);
    // The object is still in the scene here but already inactive; the step below removes it.
    EXPECT_FALSE(tips->Object().ActiveSelf());
    EXPECT_FALSE(test.Get<Core::Dialog>("Root/Welcome").isOpen);
    test.Step();
    EXPECT_FALSE(test.scene.Find("Root/Tips"));
}

TEST(SignInControllerTest, SixLinesKeepTheLastFiveEachAfterALineBreak)
{
    ShellTestScene test;
    test.Load(R"({"name": "Status", "components": {"Text": {}, "SignInController": {"test": "."}}})");
    auto& signIn = test.Get<Controller::SignInController>("Status");
    for (int i = 1; i <= 6; ++i)
        signIn.AddStatusText("line " + std::to_string(i));
    // The sixth line pushes out the first. Each kept line is preceded by a break, so the text
    // begins with an empty line.
    EXPECT_EQ(signIn.messages.size(), 5u);
    EXPECT_EQ(signIn.test->text, "\nline 2\nline 3\nline 4\nline 5\nline 6");
}

}
