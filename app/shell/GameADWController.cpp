/*
 * Opens the store page named in the shell's settings through Application::OpenLink, which does the
 * logging and switches the notice.
 */
#include "app/shell/GameADWController.h"

#include "app/shell/Application.h"
#include "app/shell/ShellModule.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

namespace Controller {

// The address is read at each press, and the last argument only labels the log warning.
void GameADWController::OpenUrl() { Core::Application::OpenLink(ShellModule::Settings().storeUrl, linkNotice.get(), "GameADWController::OpenUrl()"); }

void GameADWController::Describe(Engine::Fields<GameADWController>& f)
{
    f.Field("linkNotice", &GameADWController::linkNotice).Operation("OpenUrl", &GameADWController::OpenUrl);
}

}
