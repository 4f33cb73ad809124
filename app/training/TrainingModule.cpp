/*
 * Enters the breathing components in the engine's type registry, pairing each class with a text
 * name. A new component of this kind needs both its header above and its own call below.
 */
#include "app/training/TrainingModule.h"

#include "app/training/BreathSector.h"
#include "app/training/BreathingController.h"
#include "app/training/CheckItem.h"
#include "app/training/CountdownManager.h"
#include "app/training/CurrentTrainingController.h"
#include "app/training/HoldRule.h"
#include "app/training/PhaseBreath.h"
#include "app/training/PlayManager.h"
#include "app/training/PushBreath.h"
#include "app/training/SimpleBreath.h"
#include "app/training/WalkBreath.h"
#include "engine/scene/Fields.h"

namespace TrainingModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    // The names are plain strings without the namespace, so renaming or moving a class leaves its
    // registered name as it was.
    TypeRegistry::RegisterComponent<Model::BreathSector>("BreathSector");
    TypeRegistry::RegisterComponent<Core::PlayManager>("PlayManager");
    TypeRegistry::RegisterComponent<Core::CountdownManager>("CountdownManager");
    TypeRegistry::RegisterComponent<Model::CheckItem>("CheckItem");
    TypeRegistry::RegisterComponent<Controller::CurrentTrainingController>("CurrentTrainingController");
    // SimpleBreath is entered under its own name, while its base, BreathManager, gets no entry
    // here.
    TypeRegistry::RegisterComponent<Controller::SimpleBreath>("SimpleBreath");
    TypeRegistry::RegisterComponent<Controller::WalkBreath>("WalkBreath");
    TypeRegistry::RegisterComponent<Controller::PushBreath>("PushBreath");
    TypeRegistry::RegisterComponent<Controller::PhaseBreath>("PhaseBreath");
    TypeRegistry::RegisterComponent<Controller::BreathingController>("BreathingController");
    TypeRegistry::RegisterComponent<Controller::HoldRule>("HoldRule");
}

}
