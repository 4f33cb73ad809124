#pragma once

#include "engine/assets/Asset.h"
#include "engine/scene/Fields.h"
#include "engine/services/SystemLanguage.h"

#include <string>
#include <vector>

namespace Model {

// One translation of a study article.
struct StudyDataTranslate {
    std::string title;
    std::string description;
    Engine::SystemLanguage language = Engine::SystemLanguage::Unknown;

    static void Describe(Engine::Fields<StudyDataTranslate>& f)
    {
        f.Field("title", &StudyDataTranslate::title).Field("description", &StudyDataTranslate::description).Field("language", &StudyDataTranslate::language);
    }
};

// A level's study article: default title and text, and their translations.
class StudyData : public Engine::Asset {
public:
    bool isOpen = false;
    std::string title;
    std::string description;
    std::vector<StudyDataTranslate> translations;

    bool IsOpen() const { return isOpen; }

    static void Describe(Engine::Fields<StudyData>& f)
    {
        f.Field("isOpen", &StudyData::isOpen).Field("title", &StudyData::title).Field("description", &StudyData::description).Field("translations", &StudyData::translations);
    }
};

}
