#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"

#include <string>

namespace Reminders {

class ReminderSettings;

// One reminder in the settings: a toggle that turns it on or off and a field with its local time
// ("HH:MM"). Shows the stored reminder at creation and hands every change to the ReminderSettings
// above it.
class ReminderRow : public Engine::Component {
public:
    // Which of the three reminders, 0..2.
    int index = 0;
    Engine::Ref<Engine::Toggle> on;
    Engine::Ref<Engine::InputField> time;

    void Awake() override;
    // Shows the reminder the settings hold for this row, without raising any change.
    void Show();

    static void Describe(Engine::Fields<ReminderRow>& f);

private:
    void OnToggle(bool value);
    void OnEndEdit(std::string text);

    ReminderSettings* settings = nullptr;
};

}
