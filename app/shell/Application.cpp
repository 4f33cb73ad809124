/*
 * Keeps the profile's start and end bookkeeping and opens links outside the application. Awake
 * works through SaveUserController::Model, which has to be set before this component wakes, and
 * OnDestroy closes the session. EmailLink joins escaped parts into a link, and SendEmail hands it
 * to OpenLink, the static helper that asks the system and reports a failure.
 */
#include "app/shell/Application.h"

#include "app/shell/ShellModule.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/services/Device.h"
#include "engine/ui/Text.h"

namespace Core {

using Controller::Save::SaveUserController;

void Application::Awake()
{
    Engine::Device::SetSleepTimeout(Engine::Device::NEVER_SLEEP);
    // The install moment comes first: the first-session check of the very first run then sees a
    // profile that already knows when it was installed.
    if (SaveUserController::Model->installDay == 0)
        SaveUserController::SetInstallDate();
    // A profile whose first-session check is false keeps its training count.
    if (SaveUserController::IsFirstSession())
        SaveUserController::ResetTrainings();
}

void Application::OnDestroy() { SaveUserController::SetSession(); }

std::string Application::MyEscapeURL(std::string_view url)
{
    // In a "mailto:" link a "+" is a literal plus, not a space, so each one in the escaped text is
    // replaced: "Your+text" becomes "Your%20text".
    std::string escaped = Engine::Device::EscapeURL(url);
    std::string out;
    for (char c : escaped)
        out += c == '+' ? std::string("%20") : std::string(1, c);
    return out;
}

std::string Application::EmailLink()
{
    std::string subject = MyEscapeURL("Kelvara/Кельвара");
    std::string body = MyEscapeURL("Your text/Ваше сообщение");
    // Subject and body are escaped separately, before joining, so that the "?", "&" and "="
    // between the parts stay separators.
    return "mailto:" + ShellModule::Settings().supportEmail + "?subject=" + subject + "&body=" + body;
}

void Application::SendEmail() { OpenLink(EmailLink(), linkNotice.get(), "Application::SendEmail()"); }

bool Application::OpenLink(const std::string& link, Engine::Text* notice, std::string_view caller)
{
    auto opened = Engine::Device::OpenURL(link);
    if (!opened)
        Engine::Log::Warning(std::string(caller) + ": the link could not be opened: " + opened.GetError().message);
    if (notice)
        notice->Object().SetActive(!opened);
    return bool(opened);
}

void Application::Describe(Engine::Fields<Application>& f)
{
    f.Field("linkNotice", &Application::linkNotice).Operation("SendEmail", &Application::SendEmail);
}

}
