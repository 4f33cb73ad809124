#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"

#include <string>

namespace Engine {
class Text;
}
namespace Core {
class Dialog;
class PlayManager;
}
namespace Model {
class TranslateData;
}

namespace Controller {

// The one-line safety rule of an exercise page that runs breath holds on the move (walking,
// push-ups). The first start of that page ever shows the rule in a dialog and holds the training
// at its start until the user presses play again; the preference `key` remembers that it was seen.
class HoldRule : public Engine::Component {
public:
    Engine::Ref<Core::PlayManager> playManager;
    Engine::Ref<Core::Dialog> dialog;
    // The dialog's label that receives the rule.
    Engine::Ref<Engine::Text> label;
    const Model::TranslateData* rule = nullptr;
    // Preference key, 1 once the rule was shown.
    std::string key;

    void Awake() override;
    // Whether the rule is still to be shown.
    bool IsPending() const;

    static void Describe(Engine::Fields<HoldRule>& f);

private:
    void OnClick(bool play);
};

}
