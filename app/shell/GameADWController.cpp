/*
 * Opens the store page named in ShellSettings through the device service; a failure comes back as
 * an error value, which is logged as a warning and not passed to the caller.
 */
#include "app/shell/GameADWController.h"

#include "app/shell/ShellSettings.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/services/Device.h"

namespace Controller {

void GameADWController::OpenUrl()
{
    if (auto opened = Engine::Device::OpenURL(Core::ShellSettings::storeUrl); !opened)
        Engine::Log::Warning("GameADWController::OpenUrl(): " + opened.GetError().message);
}

void GameADWController::Describe(Engine::Fields<GameADWController>& f) { f.Operation("OpenUrl", &GameADWController::OpenUrl); }

}
