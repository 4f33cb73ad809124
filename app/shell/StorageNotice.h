#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

#include <string>

namespace Controller::Save {
struct WriteFailure;
}

namespace Core {

// A banner, not modal, that tells the user when their progress is not safe on disk: a record
// write failed (the disk is full, or the data folder cannot be written; the progress stays in
// memory and is stored by a later write), or the stored profile could not be read and a new one
// was started (with where the old file was kept). It shows the newest of these until its close
// button is pressed; the rest of the screen stays usable meanwhile.
class StorageNotice : public Engine::Component {
public:
    enum class Message { DiskFull,
        NotWritable,
        ProfileReplaced,
        PatternsReplaced };

    // The labels of the three messages, in the user's language (scene data); the one shown is
    // active, the others inactive.
    Engine::Ref<Engine::SceneObject> diskFull;
    Engine::Ref<Engine::SceneObject> notWritable;
    Engine::Ref<Engine::SceneObject> profileReplaced;
    // The unreadable own-patterns file was set aside and the presets started in its place.
    Engine::Ref<Engine::SceneObject> patternsReplaced;
    // Shows the path the unreadable file was kept as, together with profileReplaced or
    // patternsReplaced.
    Engine::Ref<Engine::Text> path;
    // The banner's canvas group, the one on this object (found at creation).
    Engine::Ref<Engine::CanvasGroup> canvas;

    // Finds the canvas group and listens for failed record writes; visibility stays as the scene
    // has it.
    void Awake() override;
    // Tells of a profile started in place of an unreadable one, once, as soon as the profile has
    // been loaded.
    void Update() override;

    // Shows the banner with `message` in place of whatever it showed.
    void Show(Message message);
    // Shows a message about an unreadable file set aside, with where it was kept.
    void ShowSetAside(Message message, const std::string& kept);
    // Hides the banner (bound to its close button).
    void Close();

    static void Describe(Engine::Fields<StorageNotice>& f);

private:
    void OnWriteFailed(const Controller::Save::WriteFailure& failure);

    bool toldReplacedProfile = false;
};

}
