#include "app/i18n/TranslateTmp.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

namespace Model {

void TranslateTmp::Awake()
{
    if (!data)
        return;
    if (auto* label = GetComponent<Engine::RichText>())
        label->SetText(data->Value().value_or(""));
}

}
