#pragma once

#include "app/own/BreathPattern.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Main {

// The options of the kelvara executable.
struct CommandLine {
    // The longest simulated run --seconds may ask for: a day.
    static constexpr double MAX_SECONDS = 86400;

    bool headless = false;
    bool help = false;
    bool version = false;
    bool verbose = false;
    // Custom events are not recorded (analytics.jsonl stays untouched).
    bool noAnalytics = false;
    // Self-voicing on for this run, whatever the setting says.
    bool speak = false;
    float fps = 60;
    long long frames = -1;
    double seconds = -1;
    std::filesystem::path script;
    std::filesystem::path dataDirectory;
    std::filesystem::path contentDirectory;
    std::filesystem::path configFile;
    std::filesystem::path screenshotDirectory;
    // --timing-report: where a headless run writes the time of every spoken cue at its end.
    std::filesystem::path timingReport;
    std::string language;
    std::string playersUrl;
    // --renderer: auto, software or gpu (checked where the window opens); empty: the setting.
    std::string renderer;
    // --scale, checked (1 to 2); none: the setting.
    std::optional<float> scale;
    // The local time the clock shows for the whole run (ticks), for demos and tests of days.
    std::optional<std::int64_t> now;
    // `kelvara remind`: show today's reminder if one is due, then exit (docs in --help).
    bool remind = false;
    // remind --stay: keep running and remind at every reminder time.
    bool stay = false;
    // remind --wait: how long to wait for a click on the notification, in seconds.
    int waitSeconds = 600;
    // The pattern of --pattern LINE, checked: the own-pattern page starts with it chosen.
    std::optional<Own::BreathPattern> pattern;

    // The options of `arguments` (the program's name left out), or the one line that says what
    // is wrong with them.
    static Engine::Result<CommandLine> Parse(const std::vector<std::string>& arguments);
    static std::string Usage();
    static std::string RemindUsage();
    // The line kelvara prints for a wrong use, before it exits with status 2.
    static std::string ErrorLine(const std::string& message);
};

// "embedded" or an http:// or https:// URL; `source` names the option or setting in the message.
Engine::Result<void> CheckPlayersUrl(std::string_view url, std::string_view source);

// A scale of Core::AppSettings::MIN_SCALE to MAX_SCALE; `source` names the option or setting.
Engine::Result<void> CheckScale(float scale, const std::string& source);

}
