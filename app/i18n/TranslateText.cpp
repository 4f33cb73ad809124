#include "app/i18n/TranslateText.h"

#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Text.h"

namespace Model {

void TranslateText::Describe(Engine::Fields<TranslateText>& f)
{
    f.Field("data", &TranslateText::data);
}

void TranslateText::Awake()
{
    if (!data)
        return;
    // A RichText is a Text, so this finds either kind of label.
    if (auto* label = GetComponent<Engine::Text>())
        label->SetText(data->Value().value_or(""));
}

}
