/*
 * Shows one storage message at a time over the rest of the interface. Messages arrive in two ways:
 * the write-failure event, subscribed in Awake, and the replaced profile, which Update looks for.
 * Both end in Show, which selects the label, lifts the notice and makes it visible; a later
 * message takes the place of the one shown.
 */
#include "app/shell/StorageNotice.h"

#include "app/shell/UIVisibility.h"
#include "app/store/SaveController.h"
#include "app/store/SaveUserController.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

namespace Core {

using Controller::Save::WriteFailure;

void StorageNotice::Describe(Engine::Fields<StorageNotice>& f)
{
    f.Field("diskFull", &StorageNotice::diskFull)
        .Field("notWritable", &StorageNotice::notWritable)
        .Field("profileReplaced", &StorageNotice::profileReplaced)
        .Field("patternsReplaced", &StorageNotice::patternsReplaced)
        .Field("path", &StorageNotice::path)
        .Operation("Close", &StorageNotice::Close);
}

void StorageNotice::Awake()
{
    canvas = GetComponent<Engine::CanvasGroup>();
    Controller::Save::SaveController::OnWriteFailed.Subscribe(this, &StorageNotice::OnWriteFailed);
}

void StorageNotice::Update()
{
    // Checked each frame until a replaced profile turns up. The flag then ends the checks, so
    // closing the notice does not bring it back.
    if (toldReplacedProfile)
        return;
    const auto& replaced = Controller::Save::SaveUserController::ReplacedProfile();
    if (!replaced)
        return;
    toldReplacedProfile = true;
    ShowSetAside(Message::ProfileReplaced, replaced->string());
}

void StorageNotice::ShowSetAside(Message message, const std::string& kept)
{
    // The path is filled in before Show makes its label active.
    if (path)
        path->SetText(kept);
    Show(message);
}

void StorageNotice::Show(Message message)
{
    auto activate = [](const Engine::Ref<Engine::SceneObject>& label, bool state) {
        if (label)
            label->SetActive(state);
    };
    // Each label is set on or off on every call, so none remains from the previous message.
    activate(diskFull, message == Message::DiskFull);
    activate(notWritable, message == Message::NotWritable);
    activate(profileReplaced, message == Message::ProfileReplaced);
    activate(patternsReplaced, message == Message::PatternsReplaced);
    // Only the two messages about a replaced file have a path to show.
    if (path)
        path->Object().SetActive(message == Message::ProfileReplaced || message == Message::PatternsReplaced);
    // A dialog opened earlier was lifted above the rest; the notice comes above it in turn, so
    // that its close button takes the press.
    for (Engine::SceneObject* node = &Object(); node; node = node->Parent())
        node->SetAsLastSibling();
    UIVisibility::State(canvas.get(), true);
}

void StorageNotice::Close() { UIVisibility::State(canvas.get(), false); }

void StorageNotice::OnWriteFailed(const WriteFailure& failure)
{
    // Any reason other than DiskFull is shown as not writable.
    Show(failure.reason == WriteFailure::Reason::DiskFull ? Message::DiskFull : Message::NotWritable);
}

}
