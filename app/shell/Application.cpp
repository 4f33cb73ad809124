/*
 * Ties the saved profile to the start and end of the main scene and builds the support mail link.
 * Awake prepares the install moment and the day's training count, and OnDestroy stores the
 * session.
 */
#include "app/shell/Application.h"

#include "app/shell/ShellSettings.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/services/Device.h"

namespace Core {

using Controller::Save::SaveUserController;

void Application::Awake()
{
    Engine::Device::SetSleepTimeout(Engine::Device::NEVER_SLEEP);
    // The install moment comes first: the first-session check of the very first run then sees a
    // profile that already knows when it was installed.
    if (SaveUserController::Model->installDay == 0)
        SaveUserController::SetInstallDate();
    if (SaveUserController::IsFirstSession())
        SaveUserController::ResetTrainings();
}

void Application::OnDestroy() { SaveUserController::SetSession(); }

std::string Application::MyEscapeURL(std::string_view url)
{
    std::string escaped = Engine::Device::EscapeURL(url);
    std::string out;
    // Any plus left after escaping is taken for a space, so "Your+text" becomes "Your%20text"; a
    // literal plus must already be encoded as %2B.
    for (char c : escaped)
        out += c == '+' ? std::string("%20") : std::string(1, c);
    return out;
}

std::string Application::EmailLink()
{
    // Subject and body are escaped separately, so that the link's own "?" and "&" keep their
    // meaning.
    std::string subject = MyEscapeURL("Kelvara/Кельвара");
    std::string body = MyEscapeURL("Your text/Ваше сообщение");
    return "mailto:" + ShellSettings::supportEmail + "?subject=" + subject + "&body=" + body;
}

void Application::SendEmail()
{
    if (auto opened = Engine::Device::OpenURL(EmailLink()); !opened)
        Engine::Log::Warning("Application::SendEmail(): " + opened.GetError().message);
}

void Application::Describe(Engine::Fields<Application>& f) { f.Operation("SendEmail", &Application::SendEmail); }

}
