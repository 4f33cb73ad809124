// The kelvara executable: options, settings and the services' folders, then the main scene in a
// window or headless.
#include "app/shell/AppTypes.h"
#include "app/shell/CommandLine.h"
#include "app/shell/Settings.h"
#include "engine/assets/Resources.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Device.h"
#include "engine/services/Preferences.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/EventSystem.h"

#include <cstdlib>
#include <iostream>
#include <memory>

#ifdef KELVARA_HAS_SDL
#include "engine/backend/sdl/SdlFrontEnd.h"
#endif

#ifndef KELVARA_DEFAULT_CONTENT
// A build can define its own folder; this fallback is a relative path, so it depends on the
// working directory.
#define KELVARA_DEFAULT_CONTENT "content"
#endif

namespace {

// Picks the content folder: the command line wins over KELVARA_CONTENT, which wins over the
// compiled-in default. A variable set to an empty text counts as unset.
std::filesystem::path ContentDirectory(const Shell::CommandLine& line)
{
    if (!line.contentDirectory.empty())
        return line.contentDirectory;
    if (const char* fromEnvironment = std::getenv("KELVARA_CONTENT"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return KELVARA_DEFAULT_CONTENT;
}

// Layers the settings from weakest to strongest: the content folder's settings.json, the --config
// file, KELVARA_PLAYERS_URL, then --players-url. A merge error returns at once and leaves the
// layers applied before it in place.
Engine::Result<void> ApplySettings(const Shell::CommandLine& line, const std::filesystem::path& content)
{
    auto& settings = Shell::Settings::Current();
    // settings.json may be absent, whereas a file named with --config goes to the merge without
    // this test.
    if (std::filesystem::exists(content / "settings.json"))
        KELVARA_TRY_VOID(settings.MergeFile(content / "settings.json"));
    if (!line.configFile.empty())
        KELVARA_TRY_VOID(settings.MergeFile(line.configFile));
    if (const char* url = std::getenv("KELVARA_PLAYERS_URL"); url && *url)
        settings.playersUrl = url;
    if (!line.playersUrl.empty())
        settings.playersUrl = line.playersUrl;
    return {};
}

}

int main(int argc, char** argv)
{
    Engine::Device::SetProductName("kelvara");
    // argv[0] is the program's own name and is left out.
    auto parsed = Shell::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    // Exit code 2 stands for a failed start: a bad command line, settings that do not merge or a
    // scene that does not load.
    if (!parsed) {
        std::cerr << "kelvara: " << parsed.GetError().message << '\n';
        return 2;
    }
    const Shell::CommandLine& line = *parsed;
    // Help and version return before the data directory and the log file are set up.
    if (line.help) {
        std::cout << Shell::CommandLine::Usage();
        return 0;
    }
    if (line.version) {
        std::cout << "kelvara " << KELVARA_VERSION << '\n';
        return 0;
    }

    // The override must come before DataDirectory() is read below, because the log, the
    // preferences and the fallback screenshot folder all use that result.
    if (!line.dataDirectory.empty())
        Engine::Device::SetDataDirectory(line.dataDirectory);
    // Has to happen before the scene loads: the display language is chosen on first use and then
    // kept for the whole run.
    if (!line.language.empty())
        Engine::Device::SetLanguageOverride(line.language);
    auto dataDirectory = Engine::Device::DataDirectory();
    Engine::Log::SetFile(dataDirectory / "kelvara.log");
    Engine::Preferences::SetDirectory(dataDirectory);
    auto content = ContentDirectory(line);
    Engine::Resources::SetContentRoot(content);
    if (auto applied = ApplySettings(line, content); !applied) {
        std::cerr << "kelvara: " << applied.GetError().message << '\n';
        return 2;
    }

    // The scene file names its types, so they must be registered before LoadFile runs.
    Shell::RegisterAppTypes();
    // A script implies a headless run, so --script works without --headless.
    bool headless = line.headless || !line.script.empty();
    std::filesystem::path script = line.script;
#ifdef KELVARA_HAS_SDL
    // A given script has already made the run headless, so the demo script set here never replaces
    // one from the command line.
    if (!headless && !Engine::Sdl::DisplayAvailable()) {
        std::cout << "kelvara: no display (DISPLAY and WAYLAND_DISPLAY are unset); running the headless demo\n";
        script = content / "demo.kvs";
        headless = true;
    }
#else
    if (!headless) {
        std::cout << "kelvara: built without the window front end; running the main scene headless for 5 simulated seconds\n";
        headless = true;
    }
#endif

    int exitCode = 0;
    {
        // Held by pointer so that it can be destroyed at a chosen point: after the event system is
        // reset and before the wait for queued work.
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
            // The 5 seconds apply only when the build has no window front end and neither
            // --headless nor a script was given. With plain --headless both limits stay negative
            // and the run lasts until interrupted.
            if (!line.headless && script.empty() && line.frames < 0 && line.seconds < 0)
                options.seconds = 5;
            options.script = script;
            options.outputFolder = line.screenshotDirectory.empty() ? dataDirectory : line.screenshotDirectory;
            Engine::ScriptRunner::Screenshotter screenshotter;
#ifdef KELVARA_HAS_SDL
            // Without the window front end the screenshotter keeps its default-constructed value.
            screenshotter = Engine::Sdl::SaveScreenshot;
#endif
            exitCode = Engine::RunHeadless(*scene, options, screenshotter, std::cout);
        } else {
#ifdef KELVARA_HAS_SDL
            exitCode = Engine::Sdl::RunWindow(*scene);
#endif
        }
        Engine::EventSystem::Reset();
        // Destruction steps store the session; queued record writes finish before exit.
        scene.reset();
    }
    Engine::ThreadPool::Shared().WaitIdle();
    return exitCode;
}
