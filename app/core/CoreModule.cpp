/*
 * Tells the type registry about the six asset classes that hold level data, each under a fixed
 * text name.
 */
#include "app/core/CoreModule.h"

#include "app/core/ControlPause.h"
#include "app/core/MouseBreathData.h"
#include "app/core/PushUpBreathData.h"
#include "app/core/StudyData.h"
#include "app/core/TrainingData.h"
#include "app/core/WalkBreathData.h"
#include "engine/scene/Fields.h"

namespace CoreModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    // The string is the name the registry knows the type by and is separate from the C++ name:
    // renaming a class must leave it alone.
    TypeRegistry::RegisterAsset<Model::TrainingData>("TrainingData");
    TypeRegistry::RegisterAsset<Model::ControlPause>("ControlPause");
    TypeRegistry::RegisterAsset<Model::MouseBreathData>("MouseBreathData");
    TypeRegistry::RegisterAsset<Model::WalkBreathData>("WalkBreathData");
    TypeRegistry::RegisterAsset<Model::PushUpBreathData>("PushUpBreathData");
    TypeRegistry::RegisterAsset<Model::StudyData>("StudyData");
}

}
