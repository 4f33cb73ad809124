/*
 * Turns a failure kind into a translated text on the label beside it; the object's active flag is
 * the sole record of whether a message is up.
 */
#include "app/community/PlayersMessage.h"

#include "app/i18n/TranslateData.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

void PlayersMessage::Describe(Engine::Fields<PlayersMessage>& f)
{
    f.Field("unreachable", &PlayersMessage::unreachable).Field("answeredError", &PlayersMessage::answeredError).Field("refused", &PlayersMessage::refused);
}

void PlayersMessage::Show(PlayersFailure::Kind kind)
{
    // Conflict and ErrorAnswer both keep this default.
    const Model::TranslateData* text = answeredError;
    if (kind == PlayersFailure::Kind::Unreachable)
        text = unreachable;
    else if (kind == PlayersFailure::Kind::Refused)
        text = refused;
    // Without a label or a text the object is still shown, with whatever it held before.
    if (auto* label = GetComponent<Engine::Text>(); label && text)
        label->SetText(text->Value().value_or(""));
    Object().SetActive(true);
}

void PlayersMessage::Hide() { Object().SetActive(false); }

bool PlayersMessage::IsShown() const { return Object().ActiveSelf(); }
