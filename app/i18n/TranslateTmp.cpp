/*
 * Puts the translated text into a rich-text label once, when the component wakes.
 */
#include "app/i18n/TranslateTmp.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

namespace Model {

void TranslateTmp::Describe(Engine::Fields<TranslateTmp>& f)
{
    f.Field("data", &TranslateTmp::data);
}

void TranslateTmp::Awake()
{
    if (!data)
        return;
    // Asks for a RichText, so a plain Text label on the object is left alone.
    if (auto* label = GetComponent<Engine::RichText>())
        label->SetText(data->Value().value_or(""));
}

}
