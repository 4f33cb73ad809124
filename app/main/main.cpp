// The kelvara executable: options, settings and the services' folders, then the main scene in a
// window or headless.
#include "app/i18n/FocusSpeech.h"
#include "app/i18n/TranslateController.h"
#include "app/main/AppTypes.h"
#include "app/main/CommandLine.h"
#include "app/main/ContentDirectory.h"
#include "app/main/PlayersSetup.h"
#include "app/main/Settings.h"
#include "app/own/OwnModule.h"
#include "app/remind/RemindCommand.h"
#include "app/remind/ReminderWatch.h"
#include "app/shell/ShellModule.h"
#include "app/sound/CueTimingReport.h"
#include "app/sound/SoundManager.h"
#include "app/shell/SpeechSetting.h"
#include "app/store/SaveController.h"
#include "engine/assets/Resources.h"
#include "engine/backend/headless/HeadlessRunner.h"
#include "engine/services/Random.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneLoader.h"
#include "engine/services/Analytics.h"
#include "engine/services/DataDirectoryCheck.h"
#include "engine/services/DataDirectoryLock.h"
#include "engine/services/DateTime.h"
#include "engine/services/Device.h"
#include "engine/services/EspeakVoice.h"
#include "engine/services/Preferences.h"
#include "engine/services/Speech.h"
#include "engine/services/ThreadPool.h"
#include "engine/ui/EventSystem.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>

#include <pwd.h>
#include <unistd.h>

#ifdef KELVARA_HAS_SDL
#include "engine/backend/sdl/FontTextMeasure.h"
#include "engine/backend/sdl/SdlFrontEnd.h"
#else
#include "engine/render/GlyphTextMeasure.h"
#include "engine/render/Screenshot.h"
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
// and preferences all live there. Where the record folders exist they must be folders, or every
// record written there would be lost.
Engine::Result<void> CheckDataDirectory(const std::filesystem::path& directory)
{
    return Engine::DataDirectoryCheck::Check(directory, { "Save", "Save/Trainings", "Save/User", "Save/Diagram" });
}

#ifdef KELVARA_HAS_SDL
// The application's icon: next to the content in the source tree, or where the package puts it.
std::filesystem::path IconFile(const std::filesystem::path& content)
{
    for (auto candidate : { content / ".." / "packaging" / "kelvara.svg", content / ".." / ".." / "icons" / "hicolor" / "scalable" / "apps" / "kelvara.svg" })
        if (std::error_code error; std::filesystem::is_regular_file(candidate, error))
            return candidate;
    return {};
}
#endif

// The user's cache folder: $XDG_CACHE_HOME when it is absolute, else ~/.cache.
std::filesystem::path CacheDirectory()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && std::filesystem::path(xdg).is_absolute())
        return xdg;
    std::filesystem::path home;
    if (const char* value = std::getenv("HOME"); value && *value)
        home = value;
    else if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir)
        home = entry->pw_dir;
    return home / ".cache";
}

// A folder that is removed with everything in it when the run ends, however main returns.
struct TemporaryDirectory {
    std::filesystem::path path;

    ~TemporaryDirectory()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

// The demo plays in a data directory of its own, so that the user's first real start still has
// its onboarding and credits no training the user never did.
Engine::Result<std::filesystem::path> MakeDemoDataDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-demo-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return Engine::MakeError("cannot make a temporary data directory for the demo in " + std::filesystem::temp_directory_path().string());
    return std::filesystem::path(pattern);
}

// Content ships with the application: a level (or an article or setting it names) that does not
// load is a broken installation. The catalogue is loaded before the scene, so that no record is
// read, dropped or written against a ladder that lost levels.
Engine::Result<void> LoadCatalogue()
{
    std::optional<Engine::Error> failure;
    Engine::Resources::SetFailureHandler([&](const Engine::Error& error) {
        if (!failure)
            failure = error;
    });
    auto catalogue = Controller::Save::SaveController::LoadCatalogue();
    Engine::Resources::SetFailureHandler({});
    if (failure)
        return *failure;
    Controller::Save::SaveController::AllTrainings.Set(std::move(catalogue));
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

// `kelvara remind`: no lock, no log file, no scene; only the texts of the notification are loaded.
int RunRemind(const Main::CommandLine& line)
{
    if (!line.dataDirectory.empty())
        Engine::Device::SetDataDirectory(line.dataDirectory);
    if (!line.language.empty())
        Engine::Device::SetLanguageOverride(line.language);
    if (line.now)
        Engine::DateTime::SetNowOverride(line.now);
    Engine::Resources::SetContentRoot(ContentDirectory(line));
    Main::RegisterAppTypes();
    Reminders::RemindCommand::Options options;
    options.dataDirectory = Engine::Device::DataDirectory();
    options.stay = line.stay;
    options.wait = std::chrono::seconds(line.waitSeconds);
    auto executable = Main::ContentDirectory::RunningExecutable();
    if (!executable.empty())
        options.openCommand = { executable.string(), "--data-dir", options.dataDirectory.string() };
    return Reminders::RemindCommand::Run(options);
}

}

int main(int argc, char** argv)
{
    Engine::Device::SetProductName("kelvara");
    auto parsed = Main::CommandLine::Parse(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::cerr << Main::CommandLine::ErrorLine(parsed.GetError().message);
        return 2;
    }
    const Main::CommandLine& line = *parsed;
    if (line.help) {
        std::cout << (line.remind ? Main::CommandLine::RemindUsage() : Main::CommandLine::Usage());
        return 0;
    }
    if (line.remind)
        return RunRemind(line);
    if (line.version) {
        std::cout << "kelvara " << KELVARA_VERSION << '\n';
        return 0;
    }
    // A mistyped script or settings path, or a broken settings file, ends the start before
    // anything is touched.
    if (!line.script.empty()) {
        if (auto text = Engine::ScriptRunner::ReadFile(line.script); !text) {
            std::cerr << "kelvara: " << text.GetError().message << '\n';
            return 2;
        }
    }

    auto content = ContentDirectory(line);
    auto read = Main::Settings::Read(line, content);
    if (!read) {
        std::cerr << "kelvara: " << read.GetError().message << '\n';
        return 2;
    }
    // The run's one settings value: the modules share it and nothing changes it.
    const auto settings = std::make_shared<const Main::Settings>(std::move(*read));
#ifdef KELVARA_HAS_SDL
    auto renderer = Engine::Sdl::ParseRendererPreference(settings->renderer, line.renderer.empty() ? "the renderer setting" : "--renderer");
    if (!renderer) {
        std::cerr << "kelvara: " << renderer.GetError().message << '\n';
        return 2;
    }
#endif
    bool headless = line.headless || !line.script.empty();
    bool demo = false;
    std::string why;
    std::filesystem::path script = line.script;
#ifdef KELVARA_HAS_SDL
    if (!headless && !(why = Engine::Sdl::WhyNoWindow()).empty()) {
        script = content / "demo.kvs";
        headless = true;
        demo = true;
    }
#else
    if (!headless) {
        std::cout << "kelvara: built without the window front end; running the main scene headless for 5 simulated seconds\n";
        headless = true;
    }
#endif
    // A headless run plays the same every time (the avatars' colours, a shake's path), so a
    // script's screenshots come out alike from run to run.
    if (headless)
        Engine::Random::Seed(1);

    // Declared before the lock, so that the demo's data directory goes after the lock is released.
    TemporaryDirectory demoData;
    if (!line.dataDirectory.empty()) {
        Engine::Device::SetDataDirectory(line.dataDirectory);
    } else if (demo) {
        auto made = MakeDemoDataDirectory();
        if (!made) {
            std::cerr << "kelvara: " << made.GetError().message << '\n';
            return 1;
        }
        demoData.path = *made;
        Engine::Device::SetDataDirectory(*made);
    }
    if (!line.language.empty())
        Engine::Device::SetLanguageOverride(line.language);
    if (line.now)
        Engine::DateTime::SetNowOverride(line.now);
    auto dataDirectory = Engine::Device::DataDirectory();
    if (auto usable = CheckDataDirectory(dataDirectory); !usable) {
        std::cerr << "kelvara: " << usable.GetError().message << '\n';
        return 1;
    }
    // Held until the last queued record write is done: a second copy on the same directory would
    // write its stale records over this one's.
    auto lock = Engine::DataDirectoryLock::Acquire(dataDirectory);
    if (!lock) {
        std::cerr << "kelvara: " << lock.GetError().message << '\n';
        return 1;
    }
    if (demo)
        std::cout << "kelvara: " << why << "; running the headless demo\n";
    Engine::Log::SetFile(dataDirectory / "kelvara.log");
    if (!line.verbose)
        Engine::Log::SetTerminalAnnouncementsOnly();
    Engine::Preferences::SetDirectory(dataDirectory);
    Engine::Analytics::SetEnabled(!line.noAnalytics);
    Engine::Resources::SetContentRoot(content);

    // The level catalogue is the largest set of files a start reads: it is read while the
    // start does other work.
    Controller::Save::SaveController::ReadCatalogueAhead();
    Main::RegisterAppTypes();
    ShellModule::SetUp(settings);
    OwnModule::SetUp(line.pattern);
    // Self-voicing: the setting, or --speak for this run; headless runs only record what it says.
    Engine::Speech::SetEnabled(line.speak || Core::SpeechSetting::Stored());
    Model::FocusSpeech::Install();
    auto players = Main::PlayersSetup::Start(settings->playersUrl, dataDirectory);

#ifdef KELVARA_HAS_SDL
    // Labels sized to their text are measured with the fonts that draw them, headless runs too.
    auto textMeasure = Engine::Sdl::FontTextMeasure::Install();
    if (!textMeasure)
        Engine::Log::Warning("text is measured by estimate: " + textMeasure.GetError().message);
#else
    // Without SDL the runtime's own fonts measure and draw text, as the window's would.
    auto textMeasure = Engine::GlyphTextMeasure::Install();
#endif
    if (auto catalogue = LoadCatalogue(); !catalogue) {
        std::cerr << "kelvara: " << catalogue.GetError().message << '\n';
        return 2;
    }
    int exitCode = 0;
    {
        auto scene = std::make_unique<Engine::Scene>();
        if (auto loaded = Engine::SceneLoader::LoadFile(*scene, content / "scenes" / "main.json"); !loaded) {
            std::cerr << "kelvara: " << loaded.GetError().message << '\n';
            return 2;
        }
        // The start ends with the first frame: errors logged until then reach the terminal too.
        Engine::MainThread::Post([] { Engine::Log::EndStartUp(); });
        auto* sound = Core::SoundManager::Live();
        if (sound && !line.timingReport.empty())
            sound->Schedule().Record(true);
        if (headless) {
            // What a headless run prints (a script's progress) reaches a pipe or a log file as it
            // is printed, not when the run ends.
            std::cout << std::unitbuf;
            Engine::HeadlessOptions options;
            options.fps = line.fps;
            options.frames = line.frames;
            options.seconds = line.seconds;
            if (!line.headless && script.empty() && line.frames < 0 && line.seconds < 0)
                options.seconds = 5;
            if (line.headless && line.script.empty() && line.frames < 0 && line.seconds < 0) {
                std::cout << "kelvara: running headless in real time until interrupted (Ctrl+C); --frames or --seconds set a limit\n";
                options.realTime = true;
            }
            options.script = script;
            options.scale = settings->scale;
            if (!line.screenshotDirectory.empty())
                options.outputFolder = line.screenshotDirectory;
            else if (demo)
                options.outputFolder = CacheDirectory() / "kelvara" / "demo";
            else
                options.outputFolder = DefaultScreenshotFolder(dataDirectory);
            if (demo) {
                std::cout << "kelvara: the demo's screenshots go to " << options.outputFolder.string();
                if (!demoData.path.empty())
                    std::cout << "; its data lives in a temporary folder removed at its end";
                std::cout << '\n';
            }
            Engine::ScriptRunner::Screenshotter screenshotter;
#ifdef KELVARA_HAS_SDL
            screenshotter = Engine::Sdl::SaveScreenshot;
#else
            screenshotter = [](Engine::Scene& shown, const std::filesystem::path& file, int width, int height) { return Engine::SaveScreenshot(shown, file, width, height); };
#endif
            exitCode = Engine::RunHeadless(*scene, options, screenshotter, std::cout);
            // Written however the run ended: a failed script's report tells where the cues went.
            if (!line.timingReport.empty()) {
                std::span<const Core::CueSchedule::Played> cues;
                if ((sound = Core::SoundManager::Live()))
                    cues = sound->Schedule().PlayedCues();
                if (auto written = Core::CueTimingReport::Write(line.timingReport, cues, 1.0 / double(line.fps)); !written) {
                    std::cerr << "kelvara: " << written.GetError().message << '\n';
                    exitCode = exitCode == 0 ? 1 : exitCode;
                } else {
                    auto summary = Core::CueTimingReport::Summarize(cues);
                    std::cout << "kelvara: timing report " << line.timingReport.string() << ": " << summary.cues << " cues, worst offset "
                              << summary.worst << " s\n";
                }
            }
        } else {
#ifdef KELVARA_HAS_SDL
            // The window shows the reminders itself while it is open.
            auto reminders = Reminders::ReminderWatch::Start();
            Engine::Speech::SetVoice(std::make_unique<Engine::EspeakVoice>());
            exitCode = Engine::Sdl::RunWindow(*scene, "Kelvara", { *renderer, IconFile(content), settings->scale });
            Engine::Speech::SetVoice(nullptr);
#endif
        }
        Engine::EventSystem::Reset();
        // Destruction steps store the session; queued record writes finish before exit.
        scene.reset();
    }
    Engine::ThreadPool::Shared().WaitIdle();
    if (exitCode == Engine::INTERRUPTED)
        std::cerr << "kelvara: interrupted (Ctrl+C); the session and the records are stored\n";
    return exitCode;
}
