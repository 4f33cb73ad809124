/*
 * Looks up a text by language in a list of entries and binds the field names of the list and its
 * entries. Value is ValueFor with the process's display language.
 */
#include "app/i18n/TranslateData.h"

#include "app/i18n/TranslateController.h"
#include "engine/scene/Fields.h"

namespace Model {

void TranslateData::Describe(Engine::Fields<TranslateData>& f)
{
    f.Field("values", &TranslateData::values);
}

void TranslateData::Data::Describe(Engine::Fields<Data>& f)
{
    f.Field("language", &Data::language).Field("value", &Data::value);
}

std::optional<std::string> TranslateData::Value() const { return ValueFor(Core::TranslateController::Language()); }

std::optional<std::string> TranslateData::ValueFor(Engine::SystemLanguage language) const
{
    // Entries are tried in order, so a second one for the same language is never reached. An entry
    // with an empty text still counts as found, unlike a missing one.
    for (auto& entry : values) {
        if (entry.language == language)
            return entry.value;
    }
    return std::nullopt;
}

}
