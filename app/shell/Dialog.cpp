#include "app/shell/Dialog.h"

#include "app/shell/UIVisibility.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/services/Speech.h"
#include "engine/ui/Input.h"
#include "engine/ui/SpokenText.h"

#include <utility>

namespace Core {

void Dialog::Describe(Engine::Fields<Dialog>& f)
{
    f.Field("overlay", &Dialog::overlay)
        .Field("isCancelable", &Dialog::isCancelable)
        .Field("dialog", &Dialog::dialog)
        .Operation("Open", &Dialog::Open)
        .Operation("Close", &Dialog::Close);
}

void Dialog::Awake()
{
    dialog = GetComponent<Engine::CanvasGroup>();
    overlayButton = overlay ? overlay->GetComponent<Engine::Button>() : nullptr;
}

void Dialog::Open()
{
    isOpen = true;
    BringToFront();
    UIVisibility::State(dialog.get(), true);
    UIVisibility::State(overlay.get(), true);
    if (overlayButton)
        overlayButton->enabled = isCancelable;
    // Said in the frame it opens, before the widget the keyboard focus moves to in it.
    std::string text = Engine::SpokenText::Of(Object(), Engine::SpokenText::Widgets::Skip);
    if (!spokenAfter.empty())
        text += (text.empty() ? "" : ". ") + std::exchange(spokenAfter, {});
    Engine::Speech::Say(text);
}

void Dialog::BringToFront()
{
    // Drawing and hit-testing follow the order of siblings. The smallest subtree that holds both
    // the panel and its overlay moves behind its siblings, and so does every object above it;
    // a panel and an overlay in separate top-level trees move each with its own.
    auto lift = [](Engine::SceneObject* node) {
        for (; node; node = node->Parent())
            node->SetAsLastSibling();
    };
    Engine::SceneObject* layer = &Object();
    while (overlay && layer && !layer->Contains(overlay->Object()))
        layer = layer->Parent();
    if (!layer || !layer->Parent()) {
        if (overlay)
            lift(&overlay->Object());
        layer = &Object();
    }
    lift(layer);
}

void Dialog::Close()
{
    // Keeps a dialog the scene shows from the start visible until Open has been called once.
    if (!isOpen)
        return;
    isOpen = false;
    UIVisibility::State(dialog.get(), false);
    UIVisibility::State(overlay.get(), false);
}

void Dialog::Update()
{
    // Every open cancelable dialog closes on the same press.
    if (isOpen && isCancelable && Engine::Input::GetKeyDown(Engine::Key::Escape))
        Close();
}

}
