#pragma once

#include "app/remind/ReminderTimes.h"
#include "app/remind/ReminderUnits.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"

#include <optional>
#include <string>
#include <vector>

namespace Reminders {

// The reminders page of the settings: up to three daily times (rows of ReminderRow below it).
// Every change is stored in the preferences and, while a reminder is on, installs what reminds
// when Kelvara is closed (a systemd user timer where a systemd user session runs, else an
// autostart entry); with every reminder off it removes it. One of two notes says which is in
// use; a refused time or a failed installation shows a line of its own.
class ReminderSettings : public Engine::Component {
public:
    // Shown when the systemd user timer runs the reminders, or the autostart entry does.
    Engine::Ref<Engine::SceneObject> systemdNote;
    Engine::Ref<Engine::SceneObject> autostartNote;
    // Shown after a time that is not HH:MM; hidden by the next accepted change.
    Engine::Ref<Engine::SceneObject> invalidTime;
    // Shown while what reminds with Kelvara closed could not be written.
    Engine::Ref<Engine::SceneObject> installFailed;

    void Awake() override;

    // The stored reminders (read on first use).
    const ReminderTimes& Times();
    // Stores `reminder` as reminder `index` and installs or removes the units accordingly.
    void Change(int index, const Reminder& reminder);
    // A time was refused: says so; nothing is stored.
    void RefuseTime();

    // The command the units run: this executable's `remind` for this data directory, content
    // and language (`--stay` for the autostart entry).
    static std::vector<std::string> Command(ReminderRunner runner);

    static void Describe(Engine::Fields<ReminderSettings>& f);

private:
    void ShowRunner();

    std::optional<ReminderTimes> times;
    ReminderRunner runner = ReminderRunner::Autostart;
};

}
