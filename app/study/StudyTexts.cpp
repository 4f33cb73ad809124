/*
 * Picks the words an article shows. Each call with a language looks up a translation and decides
 * title and text separately, so a translated title can stand above a default text. Only the text
 * passes through StudyMarkup::Plain; a title is returned as stored.
 */
#include "app/study/StudyTexts.h"

#include "app/core/StudyData.h"
#include "app/i18n/TranslateController.h"
#include "app/study/StudyMarkup.h"

namespace Model {

namespace {

// The result points into data.translations, so it must not outlive data or a change to that list.
// Null means no translation matches, and both callers test for it.
const StudyDataTranslate* TranslationFor(const StudyData& data, Engine::SystemLanguage language)
{
    for (auto& translation : data.translations) {
        if (translation.language == language)
            return &translation;
    }
    return nullptr;
}

}

std::string StudyTexts::Title(const StudyData& data, Engine::SystemLanguage language)
{
    auto* translation = TranslationFor(data, language);
    return translation && !translation->title.empty() ? translation->title : data.title;
}

std::string StudyTexts::Description(const StudyData& data, Engine::SystemLanguage language)
{
    auto* translation = TranslationFor(data, language);
    return StudyMarkup::Plain(translation && !translation->description.empty() ? translation->description : data.description);
}

std::string StudyTexts::Title(const StudyData& data) { return Title(data, Core::TranslateController::Language()); }

std::string StudyTexts::Description(const StudyData& data) { return Description(data, Core::TranslateController::Language()); }

}
