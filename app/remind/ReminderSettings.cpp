/*
 * Holds the reminder times for the settings page and keeps the system's reminder units in step
 * with them. The rows read through Times and write through Change, which saves first, then writes
 * the units for the runner found in Awake, and last informs systemd if that is the runner. The
 * notes on the page follow from these results.
 */
#include "app/remind/ReminderSettings.h"

#include "app/i18n/TranslateController.h"
#include "engine/assets/Resources.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/SceneObject.h"
#include "engine/services/Device.h"

#include <system_error>

namespace Reminders {

void ReminderSettings::Describe(Engine::Fields<ReminderSettings>& f)
{
    f.Field("systemdNote", &ReminderSettings::systemdNote)
        .Field("autostartNote", &ReminderSettings::autostartNote)
        .Field("invalidTime", &ReminderSettings::invalidTime)
        .Field("installFailed", &ReminderSettings::installFailed);
}

void ReminderSettings::Awake()
{
    runner = ReminderUnits::Detect();
    ShowRunner();
}

const ReminderTimes& ReminderSettings::Times()
{
    // Loaded on demand because a row asks for the times in its own Awake, which need not come
    // after this one.
    if (!times)
        times = ReminderTimes::Load();
    return *times;
}

std::vector<std::string> ReminderSettings::Command(ReminderRunner runner)
{
    // With an error code the filesystem calls do not throw; a failed lookup gives an empty path.
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // Made absolute because the units start the command from another working directory.
    auto content = std::filesystem::absolute(Engine::Resources::ContentRoot(), error);
    // Any language other than Russian is passed on as English.
    bool russian = Core::TranslateController::Language() == Engine::SystemLanguage::Russian;
    std::vector<std::string> command { executable.string(), "remind", "--data-dir", Engine::Device::DataDirectory().string(),
        "--content", content.string(), "--lang", russian ? "ru" : "en" };
    if (runner == ReminderRunner::Autostart)
        command.push_back("--stay");
    return command;
}

void ReminderSettings::Change(int index, const Reminder& reminder)
{
    // Called for its loading alone: `times` must hold a value before it is changed below.
    Times();
    times->reminders[std::size_t(index)] = reminder;
    // Saved before the units are written, so the choice is kept even if the installation fails.
    times->Save();
    if (invalidTime)
        invalidTime->SetActive(false);
    auto written = ReminderUnits::Write(runner, ReminderUnits::ConfigHome(), Command(runner), *times);
    if (!written)
        Engine::Log::Error("the reminders cannot run while Kelvara is closed: " + written.GetError().message);
    if (installFailed)
        installFailed->SetActive(!written);
    // Only a timer needs systemd to be told, and only once its files are written.
    if (written && runner == ReminderRunner::SystemdTimer) {
        if (auto told = ReminderUnits::TellSystemd(times->AnyOn()); !told)
            Engine::Log::Warning("systemd did not take the reminder timer: " + told.GetError().message);
    }
}

void ReminderSettings::RefuseTime()
{
    if (invalidTime)
        invalidTime->SetActive(true);
}

void ReminderSettings::ShowRunner()
{
    if (systemdNote)
        systemdNote->SetActive(runner == ReminderRunner::SystemdTimer);
    if (autostartNote)
        autostartNote->SetActive(runner == ReminderRunner::Autostart);
}

}
