#pragma once

#include "engine/assets/Asset.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/services/SystemLanguage.h"

#include <string>
#include <vector>

namespace Model {

// One translation of a study article.
struct StudyDataTranslate {
    std::string title;
    std::string description;
    Engine::SystemLanguage language = Engine::SystemLanguage::Unknown;

    static void Describe(Engine::Fields<StudyDataTranslate>& f);
};

// A level's study article: default title and text, and their translations.
class StudyData : public Engine::Asset {
public:
    bool isOpen = false;
    std::string title;
    std::string description;
    std::vector<StudyDataTranslate> translations;

    bool IsOpen() const { return isOpen; }

    static void Describe(Engine::Fields<StudyData>& f);
};

}
