/*
 * Binds field names for a study article and for its translations. The article holds its
 * translations as a list of values, each with its own language, next to the default title and
 * text.
 */
#include "app/core/StudyData.h"

#include "engine/scene/Fields.h"

namespace Model {

void StudyData::Describe(Engine::Fields<StudyData>& f)
{
    f.Field("isOpen", &StudyData::isOpen).Field("title", &StudyData::title).Field("description", &StudyData::description).Field("translations", &StudyData::translations);
}

void StudyDataTranslate::Describe(Engine::Fields<StudyDataTranslate>& f)
{
    f.Field("title", &StudyDataTranslate::title).Field("description", &StudyDataTranslate::description).Field("language", &StudyDataTranslate::language);
}

}
