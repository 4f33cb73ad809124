/*
 * Wraps CLI11 so that a program declares its options with pointers to its own variables and gets
 * mistakes back in its own wording. Value, Flag and Positionals record the targets, Parse runs
 * CLI11 over the arguments and then copies the results into them, and Help and ErrorLine build
 * text for the program to print. The targets are kept as plain pointers, so they must still exist
 * when Parse is called.
 */
#include "engine/cli/Parser.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sstream>

namespace Cli {

namespace {

std::string Fill(const std::string& pattern, const std::string& argument)
{
    // Replaces the first "{}" only; a pattern without one is returned as it is.
    std::string text = pattern;
    if (auto at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

// "--name=value" and "--name" alike give "--name".
std::string NameOf(const std::string& argument) { return argument.substr(0, argument.find('=')); }

std::vector<std::string> Split(const std::string& names)
{
    // Cuts at commas and keeps spaces. An empty text gives no parts, while Add needs at least one
    // name to fall back on.
    std::vector<std::string> parts;
    std::stringstream stream(names);
    for (std::string part; std::getline(stream, part, ',');)
        parts.push_back(part);
    return parts;
}

}

struct Parser::State {
    struct Option {
        std::vector<std::string> names;
        // The name that messages give: the last long one.
        std::string name;
        // Owned by `app`, which lives in the same State.
        CLI::Option* cli = nullptr;
        // One of these three is set, right after Add returns; which one decides how Parse stores
        // the result.
        std::optional<std::string>* optionalTarget = nullptr;
        std::string* textTarget = nullptr;
        bool* flagTarget = nullptr;

        bool IsFlag() const { return flagTarget != nullptr; }
        bool Named(const std::string& argument) const { return std::find(names.begin(), names.end(), argument) != names.end(); }
    };

    std::string program;
    std::string synopsis;
    Wording wording;
    std::string description;
    std::string footer;
    CLI::App app;
    std::vector<Option> options;
    std::vector<std::string>* positionals = nullptr;

    // The parameter `program` has been moved from by the time `app` is built, hence
    // `this->program`. This relies on `program` being declared before `app`, as members are
    // initialised in that order.
    State(std::string program, std::string synopsis, Wording wording)
        : program(std::move(program))
        , synopsis(std::move(synopsis))
        , wording(std::move(wording))
        , app("", this->program)
    {
        // Help is a flag like any other, so that the program prints it where it prints.
        app.set_help_flag();
        // What CLI11 does not know is handed back in order and refused in the program's words.
        app.allow_extras();
    }

    // The returned reference lasts only until the next Add, which may move the vector's elements;
    // callers use it at once to set the target.
    Option& Add(const std::string& names, CLI::Option* cli)
    {
        Option option;
        option.names = Split(names);
        for (auto& name : option.names) {
            if (name.starts_with("--"))
                option.name = name;
        }
        // With short names only, the last of them stands in: "-a,-b" gives "-b".
        if (option.name.empty())
            option.name = option.names.back();
        option.cli = cli;
        options.push_back(option);
        return options.back();
    }

    const Option* Find(const std::string& argument) const
    {
        auto name = NameOf(argument);
        for (auto& option : options) {
            if (option.Named(name))
                return &option;
        }
        return nullptr;
    }

    // Why CLI11 stopped, in the program's words: a value option with nothing after it, or a flag
    // given a value.
    std::string Mismatch(const std::vector<std::string>& arguments, const std::string& fallback) const
    {
        // Only the last argument can lack a value for want of a following one. If it holds a "=",
        // it brought its value along and is not the cause.
        if (!arguments.empty()) {
            if (auto* last = Find(arguments.back()); last && !last->IsFlag() && arguments.back().find('=') == std::string::npos)
                return Fill(wording.missingValue, last->name);
        }
        // "--quiet=yes" is reported as "--quiet", without the value.
        for (auto& argument : arguments) {
            if (auto* option = Find(argument); option && option->IsFlag() && argument.find('=') != std::string::npos)
                return Fill(wording.flagWithValue, NameOf(argument));
        }
        return fallback;
    }
};

Parser::Parser(std::string program, std::string synopsis, Wording wording)
    : state(std::make_unique<State>(std::move(program), std::move(synopsis), std::move(wording)))
{
}

Parser::~Parser() = default;

Parser& Parser::Description(std::string text)
{
    state->description = std::move(text);
    return *this;
}

Parser& Parser::Footer(std::string text)
{
    state->footer = std::move(text);
    return *this;
}

Parser& Parser::Value(const std::string& names, const std::string& valueName, std::optional<std::string>& target, const std::string& help)
{
    auto* cli = state->app.add_option(names, help)->type_size(1)->expected(1)->option_text(valueName);
    // CLI11 would otherwise refuse a single-value option that is given twice.
    cli->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    state->Add(names, cli).optionalTarget = &target;
    return *this;
}

Parser& Parser::Value(const std::string& names, const std::string& valueName, std::string& target, const std::string& help)
{
    auto* cli = state->app.add_option(names, help)->type_size(1)->expected(1)->option_text(valueName);
    cli->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // Parse leaves the target alone when the option is absent, so the text it held before remains
    // as the default.
    state->Add(names, cli).textTarget = &target;
    return *this;
}

Parser& Parser::Flag(const std::string& names, bool& target, const std::string& help)
{
    // A flag given a value ("--quiet=yes") is refused, not read as a yes or a no.
    auto* cli = state->app.add_flag(names, help)->disable_flag_override();
    state->Add(names, cli).flagTarget = &target;
    return *this;
}

Parser& Parser::Positionals(std::vector<std::string>& target)
{
    state->positionals = &target;
    return *this;
}

Engine::Result<void> Parser::Parse(const std::vector<std::string>& arguments)
{
    auto& s = *state;
    // CLI11 reads "--name=" as "--name" and takes the next argument as its value; here an empty
    // value after "=" stays empty, as it does after a space.
    std::vector<std::string> words;
    for (auto& argument : arguments) {
        auto* option = s.Find(argument);
        // "--name=" becomes the two words "--name" and "". "--name=a=" passes unchanged, because
        // its first "=" is not its last character.
        if (option && !option->IsFlag() && argument.starts_with("--") && argument.ends_with("=") && argument.find('=') == argument.size() - 1) {
            words.push_back(NameOf(argument));
            words.emplace_back();
        } else {
            words.push_back(argument);
        }
    }
    try {
        s.app.clear();
        // CLI11 takes its arguments last first.
        std::vector<std::string> reversed(words.rbegin(), words.rend());
        s.app.parse(reversed);
    } catch (const CLI::ArgumentMismatch& error) {
        // ArgumentMismatch derives from ParseError, so it has to be caught first. Mismatch gets
        // the split words: a final "--name=" ends in an empty word there and is not taken for an
        // option with nothing after it.
        return Engine::MakeError(s.Mismatch(words, error.what()));
    } catch (const CLI::ParseError& error) {
        return Engine::MakeError(error.what());
    }
    // These checks come before the targets are written, so a refused argument leaves them
    // untouched. A lone "-" counts as a positional argument, not as an option.
    for (auto& extra : s.app.remaining()) {
        if (extra.size() > 1 && extra.starts_with("-"))
            return Engine::MakeError(Fill(s.wording.unknownOption, NameOf(extra)));
        if (!s.positionals)
            return Engine::MakeError(Fill(s.wording.unexpectedArgument, extra));
    }
    // Targets are written in the order the options were declared; an empty value that is refused
    // here leaves the earlier ones already set.
    for (auto& option : s.options) {
        if (option.cli->count() == 0)
            continue;
        if (option.IsFlag()) {
            *option.flagTarget = true;
            continue;
        }
        // For "--name a --name b" this is "b".
        const std::string& value = option.cli->results().back();
        if (value.empty() && !s.wording.emptyValue.empty())
            return Engine::MakeError(Fill(s.wording.emptyValue, option.name));
        if (option.optionalTarget)
            *option.optionalTarget = value;
        else
            *option.textTarget = value;
    }
    if (s.positionals) {
        // Appends to whatever the vector already holds.
        for (auto& extra : s.app.remaining())
            s.positionals->push_back(extra);
    }
    return {};
}

std::string Parser::Help() const
{
    auto& s = *state;
    CLI::Formatter format;
    std::size_t width = 0;
    // The column fits the longest entry, with 2 for the indent and 2 for the gap: a name of 9
    // characters with a value text of 4 needs 17. An entry that needs 44 is held to 30 below.
    for (auto& option : s.options)
        width = std::max(width, 2 + format.make_option_name(option.cli, false).size() + format.make_option_opts(option.cli).size() + 2);
    // A name longer than this puts its help on the next line, so that the column stays narrow.
    format.column_width(std::min<std::size_t>(width, 30));
    std::string help = "usage: " + s.synopsis + "\n";
    if (!s.description.empty())
        help += "\n" + s.description + (s.description.ends_with("\n") ? "" : "\n");
    help += "\noptions:\n";
    for (auto& option : s.options)
        help += format.make_option(option.cli, false);
    if (!s.footer.empty())
        help += "\n" + s.footer + (s.footer.ends_with("\n") ? "" : "\n");
    return help;
}

std::string Parser::ErrorLine(const std::string& message) const
{
    auto& s = *state;
    // Program "tool" with the default hint gives "tool: unknown option '-x'; try --help".
    return s.program + ": " + message + (s.wording.hint.empty() ? "" : "; " + s.wording.hint) + "\n";
}

}
