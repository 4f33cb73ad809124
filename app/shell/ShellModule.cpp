/*
 * Connects the shell with the scene loader and with the run's settings. RegisterTypes ties each
 * component class to the name it is registered under. SetUp stores the settings pointer in the
 * holder behind Current, and Settings reads it from there for the support address, the store page
 * and the advert unit. SetUp therefore has to run before anything asks for those values, or the
 * defaults are used.
 */
#include "app/shell/ShellModule.h"

#include "app/shell/AdsServiceController.h"
#include "app/shell/AdvertPanel.h"
#include "app/shell/Application.h"
#include "app/shell/ConfirmationDialog.h"
#include "app/shell/Dialog.h"
#include "app/shell/Fader.h"
#include "app/shell/FillAmount.h"
#include "app/shell/GameADWController.h"
#include "app/shell/MobileAdsController.h"
#include "app/shell/NotificationManager.h"
#include "app/shell/PageSwitcherController.h"
#include "app/shell/ResetWidthComponent.h"
#include "app/shell/Rotation.h"
#include "app/shell/Scale.h"
#include "app/shell/Shake.h"
#include "app/shell/SignInController.h"
#include "app/shell/SizeDelta.h"
#include "app/shell/SpeechSetting.h"
#include "app/shell/StorageNotice.h"
#include "app/shell/TipController.h"
#include "app/shell/WelcomeDialog.h"
#include "engine/scene/Fields.h"

namespace ShellModule {

namespace {

// The one settings value of the run, shared with the top of the application.
std::shared_ptr<const Core::AppSettings>& Current()
{
    // Created empty at the first call, so the holder is ready however early SetUp or Settings is
    // called. It is returned by reference because SetUp assigns through it.
    static std::shared_ptr<const Core::AppSettings> settings;
    return settings;
}

}

void RegisterTypes()
{
    using Engine::TypeRegistry;
    // The string is the name that scene files use for the type. Renaming a class leaves scenes
    // working as long as its string stays; changing the string breaks the scenes that use it.
    TypeRegistry::RegisterComponent<Core::Dialog>("Dialog");
    TypeRegistry::RegisterComponent<Controller::ConfirmationDialog>("ConfirmationDialog");
    TypeRegistry::RegisterComponent<Core::NotificationManager>("NotificationManager");
    TypeRegistry::RegisterComponent<Core::Application>("Application");
    TypeRegistry::RegisterComponent<Controller::PageSwitcherController>("PageSwitcherController");
    TypeRegistry::RegisterComponent<Controller::GameADWController>("GameADWController");
    TypeRegistry::RegisterComponent<Core::ResetWidthComponent>("ResetWidthComponent");
    TypeRegistry::RegisterComponent<Core::WelcomeDialog>("WelcomeDialog");
    TypeRegistry::RegisterComponent<Controller::TipController>("TipController");
    TypeRegistry::RegisterComponent<Controller::SignInController>("SignInController");
    TypeRegistry::RegisterComponent<Core::AdsServiceController>("AdsServiceController");
    TypeRegistry::RegisterComponent<Controller::MobileAdsController>("MobileAdsController");
    TypeRegistry::RegisterComponent<Core::AdvertPanel>("AdvertPanel");
    TypeRegistry::RegisterComponent<Core::StorageNotice>("StorageNotice");
    TypeRegistry::RegisterComponent<Animation::FillAmount>("FillAmount");
    TypeRegistry::RegisterComponent<Animation::Rotation>("Rotation");
    TypeRegistry::RegisterComponent<Animation::Scale>("Scale");
    TypeRegistry::RegisterComponent<Animation::Shake>("Shake");
    TypeRegistry::RegisterComponent<Animation::SizeDelta>("SizeDelta");
    TypeRegistry::RegisterComponent<Fader>("Fader");
    TypeRegistry::RegisterComponent<Core::SpeechSetting>("SpeechSetting");
}

// Replaces the value from an earlier call; an empty pointer brings the defaults back. The shell
// then gives up its share of the former value, so references taken from Settings() before should
// not be kept across this call.
void SetUp(std::shared_ptr<const Core::AppSettings> settings) { Current() = std::move(settings); }

const Core::AppSettings& Settings()
{
    // Static, so that the returned reference stays valid after the call.
    static const Core::AppSettings defaults;
    return Current() ? *Current() : defaults;
}

}
