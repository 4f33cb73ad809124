#include "app/main/CommandLine.h"

#include "engine/services/DateTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Main {

namespace {

// "YYYY-MM-DD HH:MM" (or a date alone, at midnight) in the device's local time.
Engine::Result<std::int64_t> ParseLocalTime(const std::string& text, std::string_view option)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char end = 0;
    int read = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &year, &month, &day, &hour, &minute, &end);
    if (read == 5 || (read == 3 && text.size() == 10)) {
        if (auto ticks = Engine::DateTime::FromParts(year, month, day, hour, minute))
            return *ticks;
    }
    return Engine::MakeError(std::string(option) + " needs a local time like \"2027-03-01 09:30\", got '" + text + "'");
}

template<typename T>
Engine::Result<T> Number(const std::string& option, const std::string& text)
{
    T value {};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return Engine::MakeError(option + " needs a number, got '" + text + "'");
    return value;
}

}

const char* CommandLine::Usage()
{
    return "Usage: kelvara [options]\n"
           "  --headless          run without a window, frames of 1/fps simulated seconds\n"
           "  --fps N             frames per simulated second in headless runs (default 60)\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S simulated seconds (at most 86400, a day)\n"
           "  --script FILE       run an automation script (docs/automation.md) and exit\n"
           "  --screenshot-dir D  where relative screenshot files go (default: screenshots/<lang>\n"
           "                      in the data directory)\n"
           "  --data-dir DIR      records, preferences and logs (default $XDG_DATA_HOME/kelvara,\n"
           "                      else ~/.local/share/kelvara)\n"
           "  --content DIR       the content folder (scenes, levels, texts, sounds)\n"
           "  --lang CODE         the device language, e.g. ru or en (default from LC_ALL, LC_MESSAGES, LANG)\n"
           "  --config FILE       settings that replace those of content/settings.json\n"
           "  --players-url URL   the players database: \"embedded\" or an http:// or https:// base URL\n"
           "  --now \"DATE TIME\"   the clock stands at this local time, e.g. \"2027-03-01 09:30\"\n"
           "                      (for demos and tests of the days of a practice)\n"
           "  --verbose           echo every log line on the terminal (default: only the start-up line;\n"
           "                      the rest goes to kelvara.log in the data directory)\n"
           "  --no-analytics      record no custom events (default: one JSON line per event in\n"
           "                      analytics.jsonl in the data directory)\n"
           "  --help, --version\n"
           "--frames and --seconds need --headless; without either, a headless run lasts until\n"
           "interrupted (Ctrl+C).\n";
}

Engine::Result<CommandLine> CommandLine::Parse(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        auto value = [&]() -> Engine::Result<std::string> {
            if (i + 1 >= arguments.size())
                return Engine::MakeError(option + " needs a value");
            if (arguments[i + 1].empty())
                return Engine::MakeError(option + " needs a value, got an empty one");
            return arguments[++i];
        };
        if (option == "--headless") {
            line.headless = true;
        } else if (option == "--help" || option == "-h") {
            line.help = true;
        } else if (option == "--version") {
            line.version = true;
        } else if (option == "--fps") {
            line.fps = KELVARA_TRY(Number<float>(option, KELVARA_TRY(value())));
            if (!(line.fps > 0 && line.fps <= 10000))
                return Engine::MakeError("--fps must be above 0 and at most 10000");
        } else if (option == "--frames") {
            line.frames = KELVARA_TRY(Number<long long>(option, KELVARA_TRY(value())));
            if (line.frames < 0)
                return Engine::MakeError("--frames must not be negative");
        } else if (option == "--seconds") {
            std::string text = KELVARA_TRY(value());
            line.seconds = KELVARA_TRY(Number<double>(option, text));
            if (!std::isfinite(line.seconds))
                return Engine::MakeError("--seconds needs a finite number of seconds, got '" + text + "'");
            if (line.seconds < 0)
                return Engine::MakeError("--seconds must not be negative");
            if (line.seconds > MAX_SECONDS)
                return Engine::MakeError("--seconds must be at most " + std::to_string(int(MAX_SECONDS)) + " (a day)");
        } else if (option == "--script") {
            line.script = KELVARA_TRY(value());
        } else if (option == "--screenshot-dir") {
            line.screenshotDirectory = KELVARA_TRY(value());
        } else if (option == "--data-dir") {
            line.dataDirectory = KELVARA_TRY(value());
        } else if (option == "--content") {
            line.contentDirectory = KELVARA_TRY(value());
        } else if (option == "--lang") {
            line.language = KELVARA_TRY(value());
        } else if (option == "--config") {
            line.configFile = KELVARA_TRY(value());
        } else if (option == "--players-url") {
            line.playersUrl = KELVARA_TRY(value());
            KELVARA_TRY_VOID(CheckPlayersUrl(line.playersUrl, option));
        } else if (option == "--now") {
            line.now = KELVARA_TRY(ParseLocalTime(KELVARA_TRY(value()), option));
        } else if (option == "--verbose") {
            line.verbose = true;
        } else if (option == "--no-analytics") {
            line.noAnalytics = true;
        } else {
            return Engine::MakeError("unknown option '" + option + "' (see --help)");
        }
    }
    bool bounded = line.frames >= 0 || line.seconds >= 0;
    if (line.frames >= 0 && line.seconds >= 0)
        return Engine::MakeError("--frames and --seconds cannot be used together");
    if (bounded && !line.script.empty())
        return Engine::MakeError(std::string(line.frames >= 0 ? "--frames" : "--seconds") + " cannot be used with --script: the script sets how long the run lasts");
    if (bounded && !line.headless)
        return Engine::MakeError(std::string(line.frames >= 0 ? "--frames" : "--seconds") + " needs --headless");
    return line;
}

Engine::Result<void> CheckPlayersUrl(std::string_view url, std::string_view source)
{
    if (url == "embedded")
        return {};
    for (std::string_view scheme : { "http://", "https://" }) {
        if (url.starts_with(scheme) && url.size() > scheme.size() && url.find_first_of(" \t\r\n") == std::string_view::npos)
            return {};
    }
    return Engine::MakeError(std::string(source) + " must be \"embedded\" or an http:// or https:// URL, got '" + std::string(url) + "'");
}

}
