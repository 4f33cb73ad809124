/*
 * Switches a badge through UIVisibility and sets its label; the two steps are independent, so the
 * text is written even when the badge is being hidden.
 */
#include "app/shell/NotificationManager.h"

#include "app/shell/UIVisibility.h"
#include "engine/scene/Fields.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

namespace Core {

void NotificationManager::Describe(Engine::Fields<NotificationManager>& f)
{
    f.Field("text", &NotificationManager::text);
}

void NotificationManager::Awake()
{
    // Before this runs, canvas is null and UIVisibility::State logs an error instead of switching
    // the badge.
    canvas = GetComponent<Engine::CanvasGroup>();
}

void NotificationManager::UpdateNotification(bool state, std::optional<std::string> message)
{
    UIVisibility::State(canvas.get(), state);
    if (text)
        text->SetText(message ? std::move(*message) : std::string("!"));
}

}
