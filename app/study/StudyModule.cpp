/*
 * Ties the three study components to the text names they are registered under; these are separate
 * from the C++ class names and carry no namespace.
 */
#include "app/study/StudyModule.h"

#include "app/study/StudyController.h"
#include "app/study/StudyItem.h"
#include "app/study/StudyViewController.h"
#include "engine/scene/Fields.h"

namespace StudyModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Controller::StudyController>("StudyController");
    TypeRegistry::RegisterComponent<Model::StudyItem>("StudyItem");
    TypeRegistry::RegisterComponent<Controller::StudyViewController>("StudyViewController");
}

}
