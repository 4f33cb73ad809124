#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>

namespace Core {

// A small badge switched on and off, with an optional text.
class NotificationManager : public Engine::Component {
public:
    // The badge's label.
    Engine::Ref<Engine::Text> text;
    // The badge's canvas group, the one on this object (found at creation).
    Engine::Ref<Engine::CanvasGroup> canvas;

    void Awake() override;
    // Shows or hides the badge, then sets its label to `message`, or to "!" when there is none.
    // An empty message is shown as empty.
    void UpdateNotification(bool state, std::optional<std::string> message = std::nullopt);

    static void Describe(Engine::Fields<NotificationManager>& f);
};

}
