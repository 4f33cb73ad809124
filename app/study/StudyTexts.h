#pragma once

#include "engine/services/SystemLanguage.h"

#include <string>

namespace Model {
class StudyData;

// The title and text an article shows: those of its first translation for the display language,
// else its default texts. A translation with an empty title or text counts as lacking it, and
// that part falls back to the default. The text comes without the marks of StudyMarkup.
class StudyTexts {
public:
    static std::string Title(const StudyData& data);
    static std::string Description(const StudyData& data);
    static std::string Title(const StudyData& data, Engine::SystemLanguage language);
    static std::string Description(const StudyData& data, Engine::SystemLanguage language);
};

}
