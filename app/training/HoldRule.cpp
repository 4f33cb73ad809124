#include "app/training/HoldRule.h"

#include "app/i18n/TranslateData.h"
#include "app/shell/Dialog.h"
#include "app/training/PlayManager.h"
#include "engine/scene/Fields.h"
#include "engine/services/Preferences.h"
#include "engine/ui/Text.h"

namespace Controller {

void HoldRule::Describe(Engine::Fields<HoldRule>& f)
{
    f.Field("playManager", &HoldRule::playManager)
        .Field("dialog", &HoldRule::dialog)
        .Field("label", &HoldRule::label)
        .Field("rule", &HoldRule::rule)
        .Field("key", &HoldRule::key);
}

void HoldRule::Awake()
{
    // Subscribed after the page itself, so the training has started when the rule holds it.
    if (playManager)
        playManager->click.Subscribe(this, &HoldRule::OnClick);
}

bool HoldRule::IsPending() const { return !key.empty() && Engine::Preferences::GetInt(key, 0) == 0; }

void HoldRule::OnClick(bool play)
{
    if (!play || !IsPending() || !dialog)
        return;
    Engine::Preferences::SetInt(key, 1);
    if (label && rule)
        label->SetText(rule->Value().value_or(std::string()));
    dialog->Open();
    // Nothing runs while the rule is read: the next press of play resumes the first phase.
    playManager->Reset();
}

}
