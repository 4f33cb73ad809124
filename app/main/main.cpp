// The kelvara executable: options, settings and the services' folders, then the main scene in a
// window or headless.
#include "app/i18n/TranslateController.h"
#include "app/main/AppTypes.h"
#include "app/main/CommandLine.h"
#include "app/main/ContentDirectory.h"
#include "app/main/PlayersSetup.h"
#include "app/main/Settings.h"
#include "app/shell/ShellSettings.h"
#include "app/store/SaveController.h"
#include "engine/assets/Resources.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Analytics.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/EventSystem.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <iostream>
#include <memory>

#ifdef KELVARA_HAS_SDL
#include "engine/backend/sdl/FontTextMeasure.h"
#include "engine/backend/sdl/SdlFrontEnd.h"
#endif

#ifndef KELVARA_DEFAULT_CONTENT
// The last candidate for the content folder when the build names none; being relative, it depends
// on the working directory.
#define KELVARA_DEFAULT_CONTENT "content"
#endif

namespace {

std::filesystem::path ContentDirectory(const Main::CommandLine& line)
{
    // getenv gives null for an unset variable, which Find skips just like an empty one.
    return Main::ContentDirectory::Find(line.contentDirectory, std::getenv("KELVARA_CONTENT"),
        Main::ContentDirectory::RunningExecutable(), KELVARA_DEFAULT_CONTENT);
}

// The data directory must exist and take new files before anything else runs: records, the log
// and preferences all live there.
Engine::Result<void> CheckDataDirectory(const std::filesystem::path& directory)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        return Engine::MakeError("cannot create the data directory " + directory.string() + ": " + error.message());
    // Covers a path that already exists but is something other than a folder.
    if (!std::filesystem::is_directory(directory, error))
        return Engine::MakeError("the data directory " + directory.string() + " is not a directory");
    // The process id keeps two running copies that share a data directory from using the same
    // probe file.
    auto probe = directory / (".kelvara-write-test-" + std::to_string(::getpid()));
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        out << "ok";
        // Output is buffered, so a full disk may show only at the flush. Testing the stream
        // afterwards catches a failed open as well.
        out.flush();
        if (!out)
            return Engine::MakeError("cannot write in the data directory " + directory.string());
    }
    // The inner block has closed the stream by now. A failed removal is ignored, because the write
    // has already succeeded.
    std::filesystem::remove(probe, error);
    return {};
}

// Screenshots of each language go to a folder of their own, so that runs in another language
// do not replace them.
std::filesystem::path DefaultScreenshotFolder(const std::filesystem::path& dataDirectory)
{
    // Every language other than Russian shares the "en" folder.
    bool russian = Core::TranslateController::Language() == Engine::SystemLanguage::Russian;
    return dataDirectory / "screenshots" / (russian ? "ru" : "en");
}

// Each source overwrites the one before it. With "embedded" in settings.json, an http URL in
// KELVARA_PLAYERS_URL and no URL on the command line, the environment's URL is used; a URL on the
// command line would replace that one too.
Engine::Result<void> ApplySettings(const Main::CommandLine& line, const std::filesystem::path& content)
{
    auto& settings = Main::Settings::Current();
    // The content's own file may be missing, but a --config file that is named must open, since
    // MergeFile reports an error otherwise.
    if (std::filesystem::exists(content / "settings.json"))
        KELVARA_TRY_VOID(settings.MergeFile(content / "settings.json"));
    if (!line.configFile.empty())
        KELVARA_TRY_VOID(settings.MergeFile(line.configFile));
    if (const char* url = std::getenv("KELVARA_PLAYERS_URL"); url && *url)
        settings.playersUrl = url;
    if (!line.playersUrl.empty())
        settings.playersUrl = line.playersUrl;
    // Checked once, after the last source, so a URL that a later source replaces is not tested.
    KELVARA_TRY_VOID(Main::CheckPlayersUrl(settings.playersUrl, "the players URL"));
    // These three are copied for the shell, while main reads playersUrl from the settings directly
    // when it starts the players table.
    Core::ShellSettings::supportEmail = settings.supportEmail;
    Core::ShellSettings::storeUrl = settings.storeUrl;
    Core::ShellSettings::advertUnit = settings.advertUnit;
    return {};
}

}

// Exit code 2 stands for a bad command line, bad settings or a scene that does not load, and 1 for
// an unusable data directory; after a run the runner's own code is returned. The steps depend on
// their order: the data directory is chosen before it is checked, and checked before the log and
// preferences use it, and the settings are applied before the players table starts from them.
int main(int argc, char** argv)
{
    Engine::Device::SetProductName("kelvara");
    auto parsed = Main::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::cerr << "kelvara: " << parsed.GetError().message << '\n';
        return 2;
    }
    const Main::CommandLine& line = *parsed;
    // Help and version are answered before the data directory is touched, so they work even where
    // it cannot be written.
    if (line.help) {
        std::cout << Main::CommandLine::Usage();
        return 0;
    }
    if (line.version) {
        std::cout << "kelvara " << KELVARA_VERSION << '\n';
        return 0;
    }

    if (!line.dataDirectory.empty())
        Engine::Device::SetDataDirectory(line.dataDirectory);
    if (!line.language.empty())
        Engine::Device::SetLanguageOverride(line.language);
    if (line.now)
        Engine::DateTime::SetNowOverride(line.now);
    // Asked for after SetDataDirectory, so that a folder given as an option is the one checked and
    // used from here on.
    auto dataDirectory = Engine::Device::DataDirectory();
    if (auto usable = CheckDataDirectory(dataDirectory); !usable) {
        std::cerr << "kelvara: " << usable.GetError().message << '\n';
        return 1;
    }
    Engine::Log::SetFile(dataDirectory / "kelvara.log");
    if (!line.verbose)
        Engine::Log::SetTerminalAnnouncementsOnly();
    Engine::Preferences::SetDirectory(dataDirectory);
    Engine::Analytics::SetEnabled(!line.noAnalytics);
    auto content = ContentDirectory(line);
    Engine::Resources::SetContentRoot(content);
    if (auto applied = ApplySettings(line, content); !applied) {
        std::cerr << "kelvara: " << applied.GetError().message << '\n';
        return 2;
    }

    // The level catalogue is the largest set of files a start reads: it is read while the
    // scene loads.
    Controller::Save::SaveController::ReadCatalogueAhead();
    Main::RegisterAppTypes();
    // This local outlives the scene block and the WaitIdle call below, so an embedded server is
    // stopped only when main returns.
    auto players = Main::PlayersSetup::Start(Main::Settings::Current().playersUrl, dataDirectory);
    // Naming a script implies a headless run, even without --headless.
    bool headless = line.headless || !line.script.empty();
    std::filesystem::path script = line.script;
#ifdef KELVARA_HAS_SDL
    // A non-empty reason turns the start into a headless run of the content's demo script. The
    // question is not asked when the run is headless already.
    if (std::string why; !headless && !(why = Engine::Sdl::WhyNoWindow()).empty()) {
        std::cout << "kelvara: " << why << "; running the headless demo\n";
        script = content / "demo.kvs";
        headless = true;
    }
#else
    if (!headless) {
        std::cout << "kelvara: built without the window front end; running the main scene headless for 5 simulated seconds\n";
        headless = true;
    }
#endif

#ifdef KELVARA_HAS_SDL
    // Labels sized to their text are measured with the fonts that draw them, headless runs too.
    auto textMeasure = Engine::Sdl::FontTextMeasure::Install();
    // A failure here does not end the start; it is logged and the run goes on.
    if (!textMeasure)
        Engine::Log::Warning("text is measured by estimate: " + textMeasure.GetError().message);
#endif
    int exitCode = 0;
    {
        // Held by pointer so that the scene can be destroyed at a chosen point, before the wait
        // for queued work.
        auto scene = std::make_unique<Engine::Scene>();
        if (auto loaded = Engine::SceneLoader::LoadFile(*scene, content / "scenes" / "main.json"); !loaded) {
            std::cerr << "kelvara: " << loaded.GetError().message << '\n';
            return 2;
        }
        if (headless) {
            Engine::HeadlessOptions options;
            options.fps = line.fps;
            options.frames = line.frames;
            options.seconds = line.seconds;
            // Applies to the fallback of a build without the window front end, because the other
            // fallback has set a script by now. Both limits at their default of -1 mean that none
            // was given, so the run gets 5 seconds.
            if (!line.headless && script.empty() && line.frames < 0 && line.seconds < 0)
                options.seconds = 5;
            // A plain --headless has neither a script nor a limit to end it. With --headless
            // --frames 300 the condition fails and realTime keeps its default.
            if (line.headless && line.script.empty() && line.frames < 0 && line.seconds < 0) {
                std::cout << "kelvara: running headless in real time until interrupted (Ctrl+C); --frames or --seconds set a limit\n";
                options.realTime = true;
            }
            // The local variable, not line.script, since the fallback above may have put the demo
            // script in it.
            options.script = script;
            options.outputFolder = line.screenshotDirectory.empty() ? DefaultScreenshotFolder(dataDirectory) : line.screenshotDirectory;
            // Only a build with the SDL front end supplies a function here; otherwise the default
            // value is passed on.
            Engine::ScriptRunner::Screenshotter screenshotter;
#ifdef KELVARA_HAS_SDL
            screenshotter = Engine::Sdl::SaveScreenshot;
#endif
            exitCode = Engine::RunHeadless(*scene, options, screenshotter, std::cout);
        } else {
#ifdef KELVARA_HAS_SDL
            // Without the front end this branch is empty and not reached, since headless was
            // forced to true above.
            exitCode = Engine::Sdl::RunWindow(*scene, "Kelvara");
#endif
        }
        Engine::EventSystem::Reset();
        // Destruction steps store the session; queued record writes finish before exit.
        scene.reset();
    }
    // Has to follow the scene's destruction, which can queue further writes; an earlier wait would
    // miss them.
    Engine::ThreadPool::Shared().WaitIdle();
    return exitCode;
}
