#include "app/main/CommandLine.h"

#include <charconv>
#include <cmath>

namespace Main {

namespace {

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
           "  --seconds S         stop after S simulated seconds\n"
           "  --script FILE       run an automation script (docs/automation.md) and exit\n"
           "  --screenshot-dir D  where relative screenshot files go (default: the data directory)\n"
           "  --data-dir DIR      records, preferences and logs (default $XDG_DATA_HOME/kelvara,\n"
           "                      else ~/.local/share/kelvara)\n"
           "  --content DIR       the content folder (scenes, levels, texts, sounds)\n"
           "  --lang CODE         the device language, e.g. ru or en (default from LC_ALL, LC_MESSAGES, LANG)\n"
           "  --config FILE       settings that replace those of content/settings.json\n"
           "  --players-url URL   the players database: \"embedded\" or a base URL\n"
           "  --help, --version\n";
}

Engine::Result<CommandLine> CommandLine::Parse(const std::vector<std::string>& arguments)
{
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        auto value = [&]() -> Engine::Result<std::string> {
            if (i + 1 >= arguments.size())
                return Engine::MakeError(option + " needs a value");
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
                return Engine::MakeError("--fps must be between 0 and 10000");
        } else if (option == "--frames") {
            line.frames = KELVARA_TRY(Number<long long>(option, KELVARA_TRY(value())));
            if (line.frames < 0)
                return Engine::MakeError("--frames must not be negative");
        } else if (option == "--seconds") {
            line.seconds = KELVARA_TRY(Number<double>(option, KELVARA_TRY(value())));
            if (!(line.seconds >= 0) || !std::isfinite(line.seconds))
                return Engine::MakeError("--seconds must not be negative");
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
        } else {
            return Engine::MakeError("unknown option '" + option + "' (see --help)");
        }
    }
    return line;
}

}
