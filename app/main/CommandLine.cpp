/*
 * Turns the program's arguments into a CommandLine, or into a message about the first problem
 * found. Parse picks one of two option sets, the normal start or the remind command; the option
 * parser writes switches straight into the result and values as text into a Texts. The texts are
 * then converted and checked option by option, and the normal start compares options with each
 * other last. The help is built from the same two Describe functions, so an option added there
 * reaches both parsing and help.
 */
#include "app/main/CommandLine.h"

#include "app/own/PatternLine.h"
#include "app/shell/AppSettings.h"
#include "engine/cli/Parser.h"
#include "engine/services/DateTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace Main {

namespace {

// "YYYY-MM-DD HH:MM" (or a date alone, at midnight) in the device's local time.
Engine::Result<std::int64_t> ParseLocalTime(const std::string& text, std::string_view option)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    char end = 0;
    // sscanf returns how many fields it filled, and the final %c catches leftovers: "2027-03-01
    // 09:30" fills 5, but with an "x" behind it 6, which is refused. A date alone fills 3 and must
    // be exactly 10 characters long, so "2027-03-01 x" fails; hour and minute then keep their 0.
    int read = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d%c", &year, &month, &day, &hour, &minute, &end);
    if (read == 5 || (read == 3 && text.size() == 10)) {
        // When the parts give no time, control falls through to the same message as for unreadable
        // text.
        if (auto ticks = Engine::DateTime::FromParts(year, month, day, hour, minute))
            return *ticks;
    }
    return Engine::MakeError(std::string(option) + " needs a local time like \"2027-03-01 09:30\", got '" + text + "'");
}

template<typename T>
Engine::Result<T> Number(const std::string& option, const std::string& text)
{
    T value {};
    // from_chars skips no leading spaces and takes no plus sign. It stops without an error at the
    // first character that does not fit, so the end is compared too: "12x" reads as 12 but is
    // refused, as is "1.5" for an int. For float and double it also accepts "nan" and "inf", which
    // the callers have to rule out.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return Engine::MakeError(option + " needs a number, got '" + text + "'");
    return value;
}

// The values as typed, turned into the options' numbers and checked once the line is read.
struct Texts {
    // An optional tells an option that was left out from one that was given, so number settings
    // keep their defaults unless typed.
    std::optional<std::string> fps, frames, seconds, script, screenshotDirectory, dataDirectory, contentDirectory, language, configFile,
        playersUrl, now, wait, pattern, renderer, timingReport, scale;
};

Cli::Wording Wording()
{
    Cli::Wording wording;
    wording.unknownOption = "unknown option '{}' (see --help)";
    wording.unexpectedArgument = "unexpected argument '{}' (see --help)";
    wording.emptyValue = "{} needs a value, got an empty one";
    // A start that stops early says why in one line of its own; the help is named above.
    wording.hint = "";
    return wording;
}

// The targets are filled when the parser runs, not here, so `line` and `texts` must live as long
// as the parser is used.
void Describe(Cli::Parser& parser, CommandLine& line, Texts& texts)
{
    parser.Flag("--headless", line.headless, "run without a window, frames of 1/fps simulated seconds")
        .Value("--fps", "N", texts.fps, "frames per simulated second in headless runs (default 60)")
        .Value("--frames", "N", texts.frames, "stop after N frames")
        .Value("--seconds", "S", texts.seconds, "stop after S simulated seconds (at most 86400, a day)")
        .Value("--script", "FILE", texts.script, "run an automation script (docs/automation.md) and exit")
        .Value("--timing-report", "FILE", texts.timingReport,
            "at the end of a headless run, write every spoken cue's scheduled and\nactual time to FILE")
        .Value("--screenshot-dir", "D", texts.screenshotDirectory,
            "where relative screenshot files go (default: screenshots/<lang>\nin the data directory)")
        .Value("--data-dir", "DIR", texts.dataDirectory,
            "records, preferences and logs (default $XDG_DATA_HOME/kelvara,\nelse ~/.local/share/kelvara)")
        .Value("--content", "DIR", texts.contentDirectory, "the content folder (scenes, levels, texts, sounds)")
        .Value("--lang", "CODE", texts.language, "the device language, e.g. ru or en (default from LC_ALL, LC_MESSAGES, LANG)")
        .Value("--config", "FILE", texts.configFile, "settings that replace those of content/settings.json")
        .Value("--players-url", "URL", texts.playersUrl, "the players database: \"embedded\" or an http:// or https:// base URL")
        .Value("--renderer", "R", texts.renderer,
            "auto, software or gpu: how the window draws (default auto: the GPU\nonly when there is a real one, not a software OpenGL)")
        .Value("--scale", "X", texts.scale,
            "show everything X times larger, 1 to 2 (default 1, or the scale setting): the\nwindow's size, and the pixels of headless screenshots")
        .Value("--now", "\"DATE TIME\"", texts.now,
            "the clock stands at this local time, e.g. \"2027-03-01 09:30\"\n(for demos and tests of the days of a practice)")
        .Value("--pattern", "LINE", texts.pattern,
            "start with this breathing pattern chosen on the own-pattern page\n(a line that Copy in the pattern editor makes)")
        .Flag("--verbose", line.verbose,
            "echo every log line on the terminal (default: only the start-up line;\nthe rest goes to kelvara.log in the data directory)")
        .Flag("--speak", line.speak,
            "speak the interface with espeak-ng: the focused widget, dialogs, pages\nand the training's phases (also a setting; default: the setting)")
        .Flag("--no-analytics", line.noAnalytics,
            "record no custom events (default: one JSON line per event in\nanalytics.jsonl in the data directory)")
        .Flag("-h,--help", line.help, "this text")
        .Flag("--version", line.version, "the version")
        .Footer("--frames and --seconds need --headless; without either, a headless run lasts until\n"
                "interrupted (Ctrl+C).\n"
                "kelvara remind [options]: show today's reminder if one is due (see kelvara remind --help).");
}

// Shared by the help and by parsing, so both show the same synopsis.
constexpr const char* REMIND_SYNOPSIS = "kelvara remind [options]";

// Uses the same Texts as the normal start but offers fewer options: --fps, for one, is unknown
// after "remind".
void DescribeRemind(Cli::Parser& parser, CommandLine& line, Texts& texts)
{
    parser.Description("Shows the breathing training reminder when a reminder time set in the settings has passed today\n"
                       "and today's trainings are not done, then exits. Reads the profile and writes nothing.")
        .Value("--data-dir", "DIR", texts.dataDirectory, "the data directory whose settings and profile to read")
        .Value("--content", "DIR", texts.contentDirectory, "the content folder (the reminder's texts)")
        .Value("--lang", "CODE", texts.language, "the language of the reminder, e.g. ru or en")
        .Value("--now", "\"DATE TIME\"", texts.now, "check as if the clock stood at this local time, e.g. \"2027-03-01 09:30\"")
        .Value("--wait", "S", texts.wait, "wait at most S seconds for a click on the notification (default 600)")
        .Flag("--stay", line.stay, "keep running and remind at every reminder time, until none is on")
        .Flag("--verbose", line.verbose, "echo every log line on the terminal")
        .Flag("-h,--help", line.help, "this text");
}

}

std::string CommandLine::Usage()
{
    // Nothing is parsed here; these two only give the description something to bind to.
    CommandLine line;
    Texts texts;
    Cli::Parser parser("kelvara", "kelvara [options]", Wording());
    Describe(parser, line, texts);
    return parser.Help();
}

std::string CommandLine::RemindUsage()
{
    CommandLine line;
    Texts texts;
    Cli::Parser parser("kelvara", REMIND_SYNOPSIS, Wording());
    DescribeRemind(parser, line, texts);
    return parser.Help();
}

Engine::Result<CommandLine> CommandLine::Parse(const std::vector<std::string>& arguments)
{
    CommandLine line;
    Texts texts;
    // The word counts only in first place. After another option it goes to the normal option set,
    // which describes no such argument.
    if (!arguments.empty() && arguments.front() == "remind") {
        line.remind = true;
        Cli::Parser parser("kelvara", REMIND_SYNOPSIS, Wording());
        DescribeRemind(parser, line, texts);
        // The parser gets the arguments without the leading "remind", which is no option.
        KELVARA_TRY_VOID(parser.Parse(std::vector<std::string>(arguments.begin() + 1, arguments.end())));
        line.dataDirectory = texts.dataDirectory.value_or("");
        line.contentDirectory = texts.contentDirectory.value_or("");
        line.language = texts.language.value_or("");
        if (texts.now)
            line.now = KELVARA_TRY(ParseLocalTime(*texts.now, "--now"));
        if (texts.wait) {
            line.waitSeconds = KELVARA_TRY(Number<int>("--wait", *texts.wait));
            // Both ends are allowed: 0 does not wait at all, and 3600 is one hour.
            if (line.waitSeconds < 0 || line.waitSeconds > 3600)
                return Engine::MakeError("--wait must be between 0 and 3600 seconds");
        }
        if (line.stay && line.now)
            return Engine::MakeError("--stay cannot be used with --now: it follows the real clock");
        return line;
    }
    Cli::Parser parser("kelvara", "kelvara [options]", Wording());
    Describe(parser, line, texts);
    KELVARA_TRY_VOID(parser.Parse(arguments));
    if (texts.fps) {
        line.fps = KELVARA_TRY(Number<float>("--fps", *texts.fps));
        // Written as a negated range so that NaN is refused as well: each comparison with it is
        // false, and a plain test for too small or too large would let it through.
        if (!(line.fps > 0 && line.fps <= 10000))
            return Engine::MakeError("--fps must be above 0 and at most 10000");
    }
    if (texts.frames) {
        line.frames = KELVARA_TRY(Number<long long>("--frames", *texts.frames));
        if (line.frames < 0)
            return Engine::MakeError("--frames must not be negative");
    }
    if (texts.seconds) {
        line.seconds = KELVARA_TRY(Number<double>("--seconds", *texts.seconds));
        // Has to come before the range checks, because NaN would pass both of them.
        if (!std::isfinite(line.seconds))
            return Engine::MakeError("--seconds needs a finite number of seconds, got '" + *texts.seconds + "'");
        if (line.seconds < 0)
            return Engine::MakeError("--seconds must not be negative");
        if (line.seconds > MAX_SECONDS)
            return Engine::MakeError("--seconds must be at most " + std::to_string(int(MAX_SECONDS)) + " (a day)");
    }
    line.script = texts.script.value_or("");
    line.screenshotDirectory = texts.screenshotDirectory.value_or("");
    line.timingReport = texts.timingReport.value_or("");
    line.dataDirectory = texts.dataDirectory.value_or("");
    line.contentDirectory = texts.contentDirectory.value_or("");
    line.language = texts.language.value_or("");
    line.configFile = texts.configFile.value_or("");
    line.renderer = texts.renderer.value_or("");
    if (texts.scale) {
        // The result is tested by hand instead of being passed on, so that the message can name
        // the allowed range.
        auto scale = Number<float>("--scale", *texts.scale);
        if (!scale)
            return Engine::MakeError("--scale needs a number from 1 to 2, got '" + *texts.scale + "'");
        KELVARA_TRY_VOID(CheckScale(*scale, "--scale"));
        line.scale = *scale;
    }
    if (texts.playersUrl) {
        line.playersUrl = *texts.playersUrl;
        KELVARA_TRY_VOID(CheckPlayersUrl(line.playersUrl, "--players-url"));
    }
    if (texts.pattern) {
        auto parsed = Own::PatternLine::Parse(*texts.pattern);
        // The parsed value holds either a problem or a pattern; once the problem is ruled out, the
        // pattern can be moved out.
        if (auto* problem = std::get_if<Own::PatternProblem>(&parsed))
            return Engine::MakeError(std::string("--pattern: ") + Own::PatternRules::Describe(*problem));
        line.pattern = std::get<Own::BreathPattern>(std::move(parsed));
    }
    if (texts.now)
        line.now = KELVARA_TRY(ParseLocalTime(*texts.now, "--now"));
    // Zero counts as a limit, so "--frames 0" is bounded. This relies on an option left out
    // leaving its field negative.
    bool bounded = line.frames >= 0 || line.seconds >= 0;
    if (line.frames >= 0 && line.seconds >= 0)
        return Engine::MakeError("--frames and --seconds cannot be used together");
    // The pair was refused just above, so at most one limit is set here and the message names the
    // right option.
    if (bounded && !line.script.empty())
        return Engine::MakeError(std::string(line.frames >= 0 ? "--frames" : "--seconds") + " cannot be used with --script: the script sets how long the run lasts");
    if (bounded && !line.headless)
        return Engine::MakeError(std::string(line.frames >= 0 ? "--frames" : "--seconds") + " needs --headless");
    // Either one is enough: a script may ask for the report without --headless.
    if (!line.timingReport.empty() && !line.headless && line.script.empty())
        return Engine::MakeError("--timing-report needs --headless or --script");
    return line;
}

std::string CommandLine::ErrorLine(const std::string& message)
{
    // No options are described, since only the program name and the wording matter for this line.
    return Cli::Parser("kelvara", "kelvara [options]", Wording()).ErrorLine(message);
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

// `source` names where the value came from, so that the message points at the setting to change.
Engine::Result<void> CheckScale(float scale, const std::string& source)
{
    // The negated range refuses NaN too. %g keeps the number short: 2.5 is shown as "2.5", where
    // std::to_string would give "2.500000".
    if (!(scale >= Core::AppSettings::MIN_SCALE && scale <= Core::AppSettings::MAX_SCALE)) {
        char shown[32];
        std::snprintf(shown, sizeof shown, "%g", double(scale));
        return Engine::MakeError(source + " must be from 1 to 2 (1 is the normal size, 2 twice as large), got " + shown);
    }
    return {};
}

}
