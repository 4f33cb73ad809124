/*
 * Loads dialogs from JSON, opens and closes them directly or with the back key, and compares the
 * panel and overlay canvas groups as whole states. A counting subclass shows whether the key goes
 * through the virtual Close. Further tests cover the answers of a confirmation dialog, both from
 * code and from buttons bound in the scene, and the sibling order that decides which dialog
 * receives a press. Component types have to be registered before a scene that names them is
 * loaded, which the fixture does ahead of each test.
 */
#include "engine/ui/EngineTypes.h"
#include "app/shell/ShellModule.h"
#include "app/shell/ConfirmationDialog.h"
#include "app/shell/Dialog.h"
#include "app/shell/UIVisibility.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FrameLoop.h"
#include "engine/ui/Input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Dialog;
using Engine::CanvasGroup;

namespace {

// Counts the closes that arrive through the virtual slot.
class CountingDialog : public Dialog {
public:
    int closes = 0;
    void Close() override
    {
        // Counted before the base method runs, so even a Close on a dialog that is already closed
        // is noticed.
        ++closes;
        Dialog::Close();
    }
    // Lets the scene set the Dialog fields, such as overlay and isCancelable, on this type as
    // well.
    static void Describe(Engine::Fields<CountingDialog>& f) { f.Inherit<Dialog>(); }
};

// Groups the three values so that one comparison checks them together. Alpha is compared exactly,
// which works because the states use exactly 0 and 1.
struct Shown {
    float alpha;
    bool interactable;
    bool blocksRaycasts;
    bool operator==(const Shown&) const = default;
};

Shown Look(const CanvasGroup& group) { return { group.alpha, group.interactable, group.blocksRaycasts }; }

constexpr Shown VISIBLE { 1.0f, true, true };
constexpr Shown HIDDEN { 0.0f, false, false };

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CountingDialog exists only in these tests, so it is registered here next to the engine
        // and shell types.
        Engine::RegisterEngineTypes();
        ShellModule::RegisterTypes();
        Engine::TypeRegistry::RegisterComponent<CountingDialog>("CountingDialog");
    }

    // An overlay with a button and a dialog panel over it; `visible` is how the scene shows both.
    template<typename T = Dialog>
    T& Make(const std::string& name, bool cancelable, bool visible = false, const std::string& type = "Dialog")
    {
        // `type` names the component the scene creates and T the one fetched back, so the two must
        // agree: the pointer is dereferenced without a check. With `visible` false, both groups
        // get alpha 0 and both flags false, which equals HIDDEN.
        std::string alpha = visible ? "1" : "0";
        std::string flag = visible ? "true" : "false";
        std::string group = R"({"alpha": )" + alpha + R"(, "interactable": )" + flag + R"(, "blocksRaycasts": )" + flag + "}";
        auto json = Engine::Json::parse(R"({"name": ")" + name + R"(", "children": [
            {"name": "Overlay", "components": {"CanvasGroup": )"
            + group + R"(, "Button": {}}},
            {"name": "Panel", "components": {"CanvasGroup": )"
            + group + R"(, ")" + type + R"(": {"overlay": "../Overlay", "isCancelable": )"
            + (cancelable ? "true" : "false") + R"(}}}]})");
        auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), json);
        EXPECT_TRUE(loaded) << loaded.GetError().message;
        // Found by path, so dialogs made in the same test need different names.
        return *(*scene.Find(name + "/Panel"))->GetComponent<T>();
    }

    CanvasGroup& OverlayOf(Dialog& dialog) { return *dialog.overlay; }

    void PressBack()
    {
        // The key only takes effect in a frame, so each press is followed by one step.
        Engine::Input::ReportKeyDown(Engine::Key::Escape);
        loop.Step(1 / 60.f);
    }

    // Declared before the loop, which is built on it and must not outlive it.
    Engine::Scene scene;
    Engine::FrameLoop loop { scene };
};

}

TEST(UIVisibilityTest, StateSwitchesAlphaInteractionAndPointerBlockingTogether)
{
    Engine::Scene scene;
    auto& group = scene.CreateObject("Panel").AddComponent<CanvasGroup>();
    // A mixture that matches neither state, so the calls below have to write the values themselves
    // instead of finding them already right.
    group.alpha = 0.4f;
    group.interactable = false;
    group.blocksRaycasts = true;
    Core::UIVisibility::State(&group, false);
    EXPECT_EQ(Look(group), HIDDEN);
    Core::UIVisibility::State(&group, true);
    EXPECT_EQ(Look(group), VISIBLE);
    // A null group is accepted; the check is simply that the call returns.
    Core::UIVisibility::State(nullptr, true);
}

TEST_F(DialogTest, CreationFindsPanelAndOverlayButtonWithoutChangingVisibility)
{
    // Loaded visible, so a dialog that hid itself on creation would fail the last check.
    auto& dialog = Make("Help", true, true);
    EXPECT_EQ(dialog.dialog, dialog.GetComponent<CanvasGroup>());
    ASSERT_NE(dialog.overlayButton, nullptr);
    EXPECT_EQ(&dialog.overlayButton->Object(), &dialog.overlay->Object());
    // The flag follows Open and Close, not what the scene shows, so a visible panel can still
    // count as not open.
    EXPECT_FALSE(dialog.isOpen);
    EXPECT_EQ(Look(*dialog.dialog), VISIBLE);
}

TEST_F(DialogTest, OpenShowsPanelAndOverlayAndEnablesOverlayButtonOnlyWhenCancelable)
{
    for (bool cancelable : { true, false }) {
        auto& dialog = Make(cancelable ? "Cancelable" : "Modal", cancelable);
        // Set to the opposite of what is expected, so Open has to write it in both cases.
        dialog.overlayButton->enabled = !cancelable;
        dialog.Open();
        EXPECT_TRUE(dialog.isOpen);
        EXPECT_EQ(Look(*dialog.dialog), VISIBLE);
        EXPECT_EQ(Look(OverlayOf(dialog)), VISIBLE);
        EXPECT_EQ(dialog.overlayButton->enabled, cancelable);
        // A second Open is no toggle: the dialog stays open and visible.
        dialog.Open();
        EXPECT_TRUE(dialog.isOpen);
        EXPECT_EQ(Look(*dialog.dialog), VISIBLE);
    }
}

TEST_F(DialogTest, CloseHidesBothAndLeavesOverlayButtonAlone)
{
    // Open disables the button of a dialog that cannot be cancelled; Close must not enable it.
    auto& dialog = Make("Help", false);
    dialog.Open();
    ASSERT_FALSE(dialog.overlayButton->enabled);
    dialog.Close();
    EXPECT_FALSE(dialog.isOpen);
    EXPECT_EQ(Look(*dialog.dialog), HIDDEN);
    EXPECT_EQ(Look(OverlayOf(dialog)), HIDDEN);
    EXPECT_FALSE(dialog.overlayButton->enabled);

    // Whatever the switch holds when Close runs, it still holds afterwards.
    for (bool cancelable : { false, true }) {
        auto& other = Make(cancelable ? "Cancelable" : "Fixed", cancelable);
        other.Open();
        // Turned against isCancelable: true for the fixed dialog, false for the cancelable one. A
        // Close that derived the button state from isCancelable would overwrite it and fail.
        other.overlayButton->enabled = !cancelable;
        other.Close();
        EXPECT_EQ(other.overlayButton->enabled, !cancelable) << cancelable;
    }
}

TEST_F(DialogTest, CloseOnNeverOpenedDialogChangesNothingEvenWhenSceneShowsIt)
{
    auto& dialog = Make("Help", true, true);
    // Close acts only on an open dialog. This one was never opened, so what the scene shows stays
    // as it is.
    dialog.Close();
    EXPECT_FALSE(dialog.isOpen);
    EXPECT_EQ(Look(*dialog.dialog), VISIBLE);
    EXPECT_EQ(Look(OverlayOf(dialog)), VISIBLE);
}

TEST_F(DialogTest, BackKeyClosesCancelableDialogOnceThroughItsOwnClose)
{
    auto& dialog = Make<CountingDialog>("Help", true, false, "CountingDialog");
    dialog.Open();
    // A frame without a key press must leave the dialog open, so the later close is due to the key
    // alone.
    loop.Step(1 / 60.f);
    EXPECT_TRUE(dialog.isOpen);
    EXPECT_EQ(dialog.closes, 0);

    PressBack();
    EXPECT_FALSE(dialog.isOpen);
    EXPECT_EQ(Look(*dialog.dialog), HIDDEN);
    EXPECT_EQ(dialog.closes, 1);

    // With the dialog closed, another press must not reach Close again, so the count stays at 1.
    PressBack();
    loop.Step(1 / 60.f);
    EXPECT_EQ(dialog.closes, 1);
}

TEST_F(DialogTest, NonCancelableDialogIgnoresBackKey)
{
    auto& dialog = Make<CountingDialog>("Modal", false, false, "CountingDialog");
    dialog.Open();
    PressBack();
    EXPECT_TRUE(dialog.isOpen);
    EXPECT_EQ(dialog.closes, 0);
    EXPECT_FALSE(dialog.overlayButton->enabled);
}

// The press is not used up by the first dialog that reacts: both cancelable dialogs close in the
// same frame, and the modal one stays.
TEST_F(DialogTest, OnePressClosesEveryOpenCancelableDialog)
{
    auto& first = Make("First", true);
    auto& second = Make("Second", true);
    auto& modal = Make("Modal", false);
    first.Open();
    second.Open();
    modal.Open();
    PressBack();
    EXPECT_FALSE(first.isOpen);
    EXPECT_FALSE(second.isOpen);
    EXPECT_TRUE(modal.isOpen);
}

TEST_F(DialogTest, ConfirmationAnswersReachSubscribersInOrderWithoutClosing)
{
    auto& dialog = Make<Controller::ConfirmationDialog>("Confirm", false, false, "ConfirmationDialog");
    dialog.Open();
    // Without subscribers an answer has no effect and raises no error.
    dialog.Accept();
    dialog.Decline();
    EXPECT_TRUE(dialog.isOpen);

    std::vector<std::string> calls;
    dialog.response += [&](bool answer) { calls.push_back(std::string("first ") + (answer ? "yes" : "no")); };
    dialog.response += [&](bool answer) { calls.push_back(std::string("second ") + (answer ? "yes" : "no")); };
    // Each answer goes through all subscribers in the order they were added before the next answer
    // starts: true for Accept, false for Decline.
    dialog.Accept();
    dialog.Decline();
    EXPECT_EQ(calls, (std::vector<std::string> { "first yes", "second yes", "first no", "second no" }));
    EXPECT_TRUE(dialog.isOpen);
}

TEST_F(DialogTest, ConfirmationButtonsBoundInSceneCallAcceptAndDecline)
{
    // The dialog sits on the root object here, so its overlay is a child path and the buttons
    // reach the dialog through their parent, "..".
    auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(R"({
        "name": "Confirm", "components": {"CanvasGroup": {}, "ConfirmationDialog": {"overlay": "Overlay"}},
        "children": [
          {"name": "Overlay", "components": {"CanvasGroup": {}, "Button": {}}},
          {"name": "Yes", "components": {"Button": {"onClick": [{"target": "..", "call": "Accept"}]}}},
          {"name": "No", "components": {"Button": {"onClick": [{"target": "..", "call": "Decline"}]}}}]})"));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    auto& dialog = *(*loaded)->GetComponent<Controller::ConfirmationDialog>();
    std::vector<bool> answers;
    // Closing is left to the subscriber, since an answer does not close the dialog by itself.
    dialog.response += [&](bool answer) {
        dialog.Close();
        answers.push_back(answer);
    };
    dialog.Open();
    (*scene.Find("Confirm/No"))->GetComponent<Engine::Button>()->onClick.Invoke();
    (*scene.Find("Confirm/Yes"))->GetComponent<Engine::Button>()->onClick.Invoke();
    // The first answer already closed the dialog, yet the second still arrives: answers do not
    // depend on the dialog being open.
    EXPECT_EQ(answers, (std::vector<bool> { false, true }));
    EXPECT_FALSE(dialog.isOpen);
}

// A dialog placed before another in the scene still opens over it: the rating of a training
// that ends while the level list is open must take the press, and the list must not.
TEST_F(DialogTest, ADialogOpensOverEverythingShownAndTakesThePress)
{
    // Later siblings lie in front, so at load Tabs is on top, and Rating lies behind List.
    auto loaded = Engine::SceneLoader::LoadObject(scene, scene.Root(), Engine::Json::parse(R"({"name": "Canvas", "children": [
        {"name": "Page", "components": {"Button": {}}},
        {"name": "Rating", "children": [
          {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
          {"name": "Panel", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Dialog": {"overlay": "../Overlay"}},
           "children": [{"name": "Hard", "rect": {"anchor": [0.5, 0.5], "size": [200, 100]}, "components": {"Button": {}}}]}]},
        {"name": "List", "children": [
          {"name": "Overlay", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Button": {}}},
          {"name": "Panel", "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false}, "Dialog": {"overlay": "../Overlay", "isCancelable": true}},
           "children": [{"name": "Row", "rect": {"anchor": [0.5, 0], "pos": [0, 300], "size": [800, 100]}, "components": {"Button": {}}}]}]},
        {"name": "Tabs", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "offsetMin": [0, -100]}, "components": {"Button": {}}}]})"));
    ASSERT_TRUE(loaded) << loaded.GetError().message;
    // The first dereference unwraps the search result and the second the object, so the path must
    // exist.
    auto object = [&](const char* path) -> Engine::SceneObject& { return **scene.Find(std::string("Canvas/") + path); };
    auto& rating = *object("Rating/Panel").GetComponent<Dialog>();
    auto& list = *object("List/Panel").GetComponent<Dialog>();
    int hard = 0;
    object("Rating/Panel/Hard").GetComponent<Engine::Button>()->onClick += [&] { ++hard; };
    auto names = [&] {
        std::vector<std::string> order;
        for (auto& child : (*scene.Find("Canvas"))->Children())
            order.push_back(child->name);
        return order;
    };

    // Opening moves the object that holds both panel and overlay to the end of its siblings: Page,
    // Rating, List, Tabs becomes Page, Rating, Tabs, List.
    list.Open();
    EXPECT_EQ(names(), (std::vector<std::string> { "Page", "Rating", "Tabs", "List" }));
    ASSERT_TRUE(Engine::EventSystem::Press(scene, object("List/Panel/Row")));
    rating.Open();
    EXPECT_EQ(names(), (std::vector<std::string> { "Page", "Tabs", "List", "Rating" }));
    // Its overlay stays right under its panel.
    EXPECT_EQ(object("Rating/Overlay").SiblingIndex(), 0);
    // The row is still there, but the rating overlay now covers its centre, so the press fails and
    // the error names what took it.
    auto row = Engine::EventSystem::PressPoint(scene, object("List/Panel/Row"));
    ASSERT_FALSE(row);
    EXPECT_EQ(row.GetError().message, "the press at the centre of 'Canvas/List/Panel/Row' is taken by 'Canvas/Rating/Overlay'");
    // Hard is a child of the panel, which lies in front of the overlay, so the same overlay does
    // not block it.
    auto pressed = Engine::EventSystem::Press(scene, object("Rating/Panel/Hard"));
    ASSERT_TRUE(pressed) << pressed.GetError().message;
    EXPECT_EQ(hard, 1);

    // Closed, it leaves the list in front as it was.
    rating.Close();
    // The hidden rating no longer blocks pointers, so the row can be pressed again.
    EXPECT_TRUE(Engine::EventSystem::Press(scene, object("List/Panel/Row")));
    rating.Open();
    // Opening it while it is already in front must leave the order unchanged.
    rating.Open();
    EXPECT_EQ(names(), (std::vector<std::string> { "Page", "Tabs", "List", "Rating" }));
}
