/*
 * Ties one toggle and one time field to one stored reminder. Awake finds the settings above the
 * row, shows the stored values and subscribes to both controls; each edit then goes to
 * ReminderSettings::Change as a whole reminder.
 */
#include "app/remind/ReminderRow.h"

#include "app/remind/ReminderSettings.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"

namespace Reminders {

void ReminderRow::Describe(Engine::Fields<ReminderRow>& f)
{
    f.Field("index", &ReminderRow::index).Field("on", &ReminderRow::on).Field("time", &ReminderRow::time);
}

void ReminderRow::Awake()
{
    settings = GetComponentInParent<ReminderSettings>();
    // Everything the other methods use unchecked is tested here, the index included, as it goes
    // straight into the array. On failure nothing is subscribed and Show does nothing.
    if (!settings || !on || !time || index < 0 || index >= ReminderTimes::COUNT) {
        Engine::Log::Error("ReminderRow::Awake(): '" + Object().Path() + "' needs a ReminderSettings above it, its toggle, its time field and an index 0..2");
        settings = nullptr;
        return;
    }
    Show();
    on->onValueChanged.Subscribe(this, &ReminderRow::OnToggle);
    time->onEndEdit.Subscribe(this, &ReminderRow::OnEndEdit);
}

void ReminderRow::Show()
{
    if (!settings)
        return;
    const Reminder& reminder = settings->Times().reminders[std::size_t(index)];
    on->SetIsOnWithoutNotify(reminder.on);
    time->SetTextWithoutNotify(ReminderTimes::FormatTime(reminder.minute));
}

void ReminderRow::OnToggle(bool value)
{
    // Works on a copy, so the time is kept when only the toggle changes.
    Reminder reminder = settings->Times().reminders[std::size_t(index)];
    reminder.on = value;
    settings->Change(index, reminder);
}

void ReminderRow::OnEndEdit(std::string text)
{
    auto minute = ReminderTimes::ParseTime(text);
    if (!minute) {
        // The stored time stays; the field shows it again and the settings say why.
        settings->RefuseTime();
        Show();
        return;
    }
    Reminder reminder = settings->Times().reminders[std::size_t(index)];
    reminder.minute = *minute;
    settings->Change(index, reminder);
    // Shows the accepted time in its full form: "9:05" typed becomes "09:05".
    Show();
}

}
