/*
 * Registers the level list, reward and exercise switching components with the engine's type
 * registry, each under a fixed name.
 */
#include "app/progression/ProgressionModule.h"

#include "app/progression/ChangeLevelComponent.h"
#include "app/progression/CountDownSwitcherController.h"
#include "app/progression/LevelItem.h"
#include "app/progression/RewardController.h"
#include "app/progression/SelectedLevelView.h"
#include "app/progression/TrainingController.h"
#include "engine/scene/Fields.h"

namespace ProgressionModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    // The names leave out the namespace, so Model::LevelItem is known as plain "LevelItem". They
    // are separate strings: renaming a class does not change them, and two types from different
    // namespaces need different names here.
    TypeRegistry::RegisterComponent<Model::LevelItem>("LevelItem");
    TypeRegistry::RegisterComponent<Model::SelectedLevelView>("SelectedLevelView");
    TypeRegistry::RegisterComponent<Controller::TrainingController>("TrainingController");
    TypeRegistry::RegisterComponent<Controller::RewardController>("RewardController");
    TypeRegistry::RegisterComponent<Controller::CountDownSwitcherController>("CountDownSwitcherController");
    TypeRegistry::RegisterComponent<Controller::ChangeLevelComponent>("ChangeLevelComponent");
}

}
