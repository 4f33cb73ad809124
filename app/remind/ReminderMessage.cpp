/*
 * Builds the reminder notification from fixed application identifiers and translated text assets,
 * putting the number of trainings left into the body.
 */
#include "app/remind/ReminderMessage.h"

#include "app/i18n/TranslateData.h"
#include "engine/assets/Resources.h"

#include <string>

namespace Reminders {

namespace {

std::string Text(const char* path)
{
    const auto* data = Engine::Resources::Load<Model::TranslateData>(path);
    if (!data)
        return {};
    return data->Value().value_or("");
}

}

Engine::DesktopNotifications::Notification ReminderMessage::Make(int left)
{
    Engine::DesktopNotifications::Notification notification;
    notification.appName = APP_NAME;
    notification.icon = ICON;
    notification.desktopEntry = DESKTOP_ENTRY;
    notification.summary = Text("texts/ReminderTitle");
    notification.body = Text("texts/ReminderLeft");
    // Replaces the first placeholder only, 3 being the length of "{0}": with 2 left, "{0} to go"
    // becomes "2 to go". A text without it stays unchanged.
    if (auto at = notification.body.find("{0}"); at != std::string::npos)
        notification.body.replace(at, 3, std::to_string(left));
    notification.openLabel = Text("texts/ReminderOpen");
    return notification;
}

}
