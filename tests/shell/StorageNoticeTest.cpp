/*
 * Runs the storage notice in a small scene against a sandboxed store and checks when it appears,
 * which labels it shows, how it closes and where it sits among its siblings. A test has new files
 * refused with a chosen errno, changes the profile through SaveUserController, waits with
 * FinishWrites and then steps the shell. That order matters: the outcome of a write is known only
 * once it has finished, and the notice is examined after the step that follows. The profile in
 * memory and the one on disk can differ, so StoredProfile decodes the file itself.
 */
#include "app/shell/StorageNotice.h"
#include "app/store/SaveController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "tests/shell/ShellTestScene.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using Controller::Save::SaveUserController;
using StoreTest::StoreSandbox;

// The notice with a label per message, as the main scene has it (plain texts here).
constexpr const char* SCENE = R"({"name": "Notice",
    "components": {"CanvasGroup": {"alpha": 0, "interactable": false, "blocksRaycasts": false},
        "StorageNotice": {"diskFull": "DiskFull", "notWritable": "NotWritable", "profileReplaced": "ProfileReplaced", "path": "Path"}},
    "children": [
        {"name": "DiskFull", "active": false, "components": {"Text": {"text": "The disk is full"}}},
        {"name": "NotWritable", "active": false, "components": {"Text": {"text": "The folder cannot be written"}}},
        {"name": "ProfileReplaced", "active": false, "components": {"Text": {"text": "The progress file could not be read"}}},
        {"name": "Path", "active": false, "components": {"Text": {}}},
        {"name": "Close", "components": {"Button": {"onClick": [{"target": "..", "type": "StorageNotice", "call": "Close"}]}}}]})";

class StorageNoticeTest : public ::testing::Test {
protected:
    // Steps once after loading, so that the notice has had a frame before a test looks at it. The
    // reference belongs to the shell's scene.
    Core::StorageNotice& Load()
    {
        shell.Load(SCENE);
        shell.Step();
        return shell.Get<Core::StorageNotice>("Notice");
    }

    // The labels shown, by name.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> shown;
        // The result follows the order of this list, not the order in which labels were switched
        // on, so expected lists must name "ProfileReplaced" before "Path".
        for (auto name : { "DiskFull", "NotWritable", "ProfileReplaced", "Path" }) {
            // A label that is not found counts as not shown and does not fail by itself.
            auto found = shell.scene.Find(std::string("Notice/") + name);
            if (found && (*found)->ActiveSelf())
                shown.push_back(name);
        }
        return shown;
    }

    // Needs full alpha and an interactable canvas together; a notice that is half faded, or opaque
    // but not clickable, counts as hidden.
    bool Visible(Core::StorageNotice& notice) { return notice.canvas->alpha == 1.0f && notice.canvas->interactable; }
    // Raises the click event directly, with no pointer involved; the scene's onClick entry then
    // calls Close on the parent object.
    void PressClose() { shell.Get<Engine::Button>("Notice/Close").onClick.Invoke(); }

    // Waits for pending writes before reading. If decoding fails the test is marked as failed and
    // a default User is returned, so the caller's own checks still run.
    Controller::Save::User StoredProfile()
    {
        StoreSandbox::FinishWrites();
        auto file = sandbox.Folder("User") / (SaveUserController::Model->fileName + ".data");
        auto decoded = Controller::Save::User::Decode(StoreSandbox::ReadBytes(file));
        EXPECT_TRUE(decoded) << file << ": " << decoded.GetError().message;
        return decoded ? *decoded : Controller::Save::User {};
    }

    // Declared first, so that it outlives the scene.
    StoreSandbox sandbox;
    ShellTestScene shell;
};

TEST_F(StorageNoticeTest, AWriteThatFailsShowsWhyAndALaterWriteStoresTheProgress)
{
    sandbox.UseCatalogue({ 1 });
    (void)*SaveUserController::Model;
    // The fresh profile has to reach the disk before files are refused, because the stored count
    // of 0 is read back from it below.
    StoreSandbox::FinishWrites();
    auto& notice = Load();
    EXPECT_FALSE(Visible(notice));

    // A training finishes on a full disk.
    StoreSandbox::RefuseNewFiles(sandbox.Folder("User"), ENOSPC);
    // These two calls change the profile in memory to 36 seconds and one training, while the file
    // keeps its earlier content.
    SaveUserController::AddTrainingTime(36.0f);
    SaveUserController::AddTraining();
    StoreSandbox::FinishWrites();
    shell.Step();
    EXPECT_TRUE(Visible(notice));
    EXPECT_EQ(Shown(), std::vector<std::string> { "DiskFull" });
    EXPECT_EQ(StoredProfile().trainingCount, 0);
    PressClose();
    EXPECT_FALSE(Visible(notice));

    // A folder that cannot be written says so instead.
    StoreSandbox::RefuseNewFiles(sandbox.Folder("User"), EROFS);
    // Memory now counts two trainings and the disk still none. Exactly one label is expected
    // afterwards, so "DiskFull" must have been switched off again.
    SaveUserController::AddTraining();
    StoreSandbox::FinishWrites();
    shell.Step();
    EXPECT_TRUE(Visible(notice));
    EXPECT_EQ(Shown(), std::vector<std::string> { "NotWritable" });

    // Once the disk takes writes again, the next write of any record stores the profile as the
    // process holds it.
    Engine::AtomicFile::SetOpenFunction({});
    Controller::Save::SaveTrainingController::Save(Controller::Save::SaveTrainingController::List[0]);
    auto stored = StoredProfile();
    // One training was added under ENOSPC and one under EROFS; both arrive with this single write,
    // though only a training record was saved explicitly.
    EXPECT_EQ(stored.trainingCount, 2);
    EXPECT_EQ(stored.amountTrainingTime, 36.0f);
}

TEST_F(StorageNoticeTest, AProfileStartedInPlaceOfAnUnreadableOneIsToldOnceWithWhereTheOldOneIs)
{
    sandbox.UseCatalogue({ 1 });
    auto damaged = sandbox.Folder("User") / "3f2504e0-4f89-41d3-9a0c-0305e82c3301.data";
    // The damaged file must exist before Model is first dereferenced, since that is when the
    // profile is loaded.
    StoreSandbox::WriteBytes(damaged, { 0, 1, 0, 0 });
    auto& notice = Load();
    // Told as soon as the profile is loaded, whenever that is.
    EXPECT_FALSE(Visible(notice));
    (void)*SaveUserController::Model;
    shell.Step();
    EXPECT_TRUE(Visible(notice));
    EXPECT_EQ(Shown(), (std::vector<std::string> { "ProfileReplaced", "Path" }));
    EXPECT_EQ(shell.Get<Engine::Text>("Notice/Path").text, damaged.string() + ".unreadable");

    PressClose();
    // Several frames pass so that a notice raised again from the same event would be caught, not
    // just one that fails to close.
    for (int i = 0; i < 3; ++i)
        shell.Step();
    EXPECT_FALSE(Visible(notice));
}

TEST_F(StorageNoticeTest, TheNoticeComesAboveADialogOpenedBeforeIt)
{
    sandbox.UseCatalogue({ 1 });
    (void)*SaveUserController::Model;
    StoreSandbox::FinishWrites();
    auto& notice = Load();
    // A dialog lifted above everything when it opened.
    Engine::SceneObject& dialog = shell.Load(R"({"name": "Dialog"})");
    // Guards the premise: if the dialog were not above the notice at this point, the last
    // comparison would hold without the notice having moved.
    ASSERT_GT(dialog.SiblingIndex(), notice.Object().SiblingIndex());

    StoreSandbox::RefuseNewFiles(sandbox.Folder("User"), ENOSPC);
    SaveUserController::AddTraining();
    StoreSandbox::FinishWrites();
    shell.Step();
    EXPECT_TRUE(Visible(notice));
    EXPECT_GT(notice.Object().SiblingIndex(), dialog.SiblingIndex());
}

TEST_F(StorageNoticeTest, NothingIsShownWhileEveryWriteSucceeds)
{
    sandbox.UseCatalogue({ 1 });
    auto& notice = Load();
    SaveUserController::AddTraining();
    Controller::Save::SaveTrainingController::Save(Controller::Save::SaveTrainingController::List[0]);
    StoreSandbox::FinishWrites();
    shell.Step();
    EXPECT_FALSE(Visible(notice));
    // Checked apart from the canvas, so a label switched on behind a transparent notice fails too.
    EXPECT_TRUE(Shown().empty());
}

}
