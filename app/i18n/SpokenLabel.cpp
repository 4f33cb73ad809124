/*
 * Lists the stored fields of a spoken name and picks which source the name comes from.
 */
#include "app/i18n/SpokenLabel.h"

#include "engine/scene/Fields.h"
#include "engine/ui/SpokenText.h"

namespace Model {

void SpokenLabel::Describe(Engine::Fields<SpokenLabel>& f)
{
    f.Field("data", &SpokenLabel::data).Field("text", &SpokenLabel::text).Field("state", &SpokenLabel::state).Field("bound", &SpokenLabel::bound).Field("showsValue", &SpokenLabel::showsValue);
}

std::string SpokenLabel::Label() const
{
    if (!text.empty())
        return text;
    // A set `data` without a translation gives an empty name; the visible label is not tried.
    if (data)
        return data->Value().value_or("");
    return Engine::SpokenText::FirstLabel(Object());
}

}
