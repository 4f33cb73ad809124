#include "app/i18n/TranslateData.h"

#include "app/i18n/TranslateController.h"

namespace Model {

std::optional<std::string> TranslateData::Value() const { return ValueFor(Core::TranslateController::Language()); }

std::optional<std::string> TranslateData::ValueFor(Engine::SystemLanguage language) const
{
    for (auto& entry : values) {
        if (entry.language == language)
            return entry.value;
    }
    return std::nullopt;
}

}
