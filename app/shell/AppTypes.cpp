/*
 * Fills the type registry with the engine's types and then the application's data assets and
 * components. Each entry pairs a C++ type with the text name by which files refer to it. The
 * progression components are registered separately by ProgressionModule::RegisterTypes, so a scene
 * that uses them needs that call too.
 */
#include "app/shell/AppTypes.h"

#include "app/core/LevelAssets.h"
#include "app/core/TrainingData.h"
#include "app/i18n/TranslateData.h"
#include "app/i18n/TranslateText.h"
#include "app/i18n/TranslateTmp.h"
#include "app/i18n/VisibleObjectByLocalization.h"
#include "app/shell/ConfirmationDialog.h"
#include "app/shell/Dialog.h"
#include "app/shell/NotificationManager.h"
#include "app/sound/SelectSoundItem.h"
#include "app/sound/SoundManager.h"
#include "app/study/StudyData.h"
#include "app/training/BreathSector.h"
#include "app/training/BreathingController.h"
#include "app/training/CheckItem.h"
#include "app/training/CountdownManager.h"
#include "app/training/CurrentTrainingController.h"
#include "app/training/PhaseBreath.h"
#include "app/training/PlayManager.h"
#include "app/training/PushBreath.h"
#include "app/training/SimpleBreath.h"
#include "app/training/WalkBreath.h"
#include "engine/ui/EngineTypes.h"

namespace Shell {

void RegisterAppTypes()
{
    Engine::RegisterEngineTypes();
    using Engine::TypeRegistry;
    // Names leave out the namespace: Model::TrainingData becomes "TrainingData". Two classes that
    // differ only by namespace therefore need different texts here. Changing a text means changing
    // the files that use it.
    TypeRegistry::RegisterAsset<Model::TrainingData>("TrainingData");
    TypeRegistry::RegisterAsset<Model::ControlPause>("ControlPause");
    TypeRegistry::RegisterAsset<Model::MouseBreathData>("MouseBreathData");
    TypeRegistry::RegisterAsset<Model::WalkBreathData>("WalkBreathData");
    TypeRegistry::RegisterAsset<Model::PushUpBreathData>("PushUpBreathData");
    TypeRegistry::RegisterAsset<Model::StudyData>("StudyData");
    // Data types go through RegisterAsset and types attached to scene objects through
    // RegisterComponent; a new type must use the call that matches its base.
    TypeRegistry::RegisterComponent<Core::Dialog>("Dialog");
    // A derived dialog needs its own entry, since the name "Dialog" stands for the base class
    // alone.
    TypeRegistry::RegisterComponent<Controller::ConfirmationDialog>("ConfirmationDialog");
    TypeRegistry::RegisterComponent<Core::NotificationManager>("NotificationManager");
    TypeRegistry::RegisterAsset<Model::TranslateData>("TranslateData");
    TypeRegistry::RegisterComponent<Model::TranslateText>("TranslateText");
    TypeRegistry::RegisterComponent<Model::TranslateTmp>("TranslateTmp");
    TypeRegistry::RegisterComponent<Core::VisibleObjectByLocalization>("VisibleObjectByLocalization");
    TypeRegistry::RegisterComponent<Model::BreathSector>("BreathSector");
    TypeRegistry::RegisterComponent<Core::PlayManager>("PlayManager");
    TypeRegistry::RegisterComponent<Core::CountdownManager>("CountdownManager");
    TypeRegistry::RegisterComponent<Model::CheckItem>("CheckItem");
    TypeRegistry::RegisterComponent<Controller::CurrentTrainingController>("CurrentTrainingController");
    TypeRegistry::RegisterComponent<Controller::SimpleBreath>("SimpleBreath");
    TypeRegistry::RegisterComponent<Controller::WalkBreath>("WalkBreath");
    TypeRegistry::RegisterComponent<Controller::PushBreath>("PushBreath");
    TypeRegistry::RegisterComponent<Controller::PhaseBreath>("PhaseBreath");
    TypeRegistry::RegisterComponent<Controller::BreathingController>("BreathingController");
    TypeRegistry::RegisterComponent<Core::SoundManager>("SoundManager");
    // The one type here written without a namespace; its registered name follows the same pattern
    // as the others.
    TypeRegistry::RegisterComponent<SelectSoundItem>("SelectSoundItem");
}

}
