#pragma once

#include "engine/core/Result.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Cli {

// How a program words the mistakes the parser finds itself ("{}" stands for the argument), and
// the hint that ends the line. The defaults are the common wording; a program keeps its own
// where its users and its tests already know it.
struct Wording {
    std::string unknownOption = "unknown option '{}'";
    std::string unexpectedArgument = "unexpected argument '{}'";
    std::string missingValue = "{} needs a value";
    // Empty: an empty value ("--name ''" or "--name=") is taken and left to the program to judge.
    std::string emptyValue = "{} needs a value";
    std::string flagWithValue = "{} takes no value";
    // Follows the message after "; ". Empty: the line ends with the message.
    std::string hint = "try --help";
};

// One program's command line, parsed by CLI11 with the same rules in every Kelvara program: an
// option's value follows as "--name value" or "--name=value", a flag takes none, the last of
// repeated values counts, the help lists the options in one format, and a mistake is one line.
// Values are texts: each program turns them into its numbers with its own messages.
class Parser {
public:
    // `synopsis` follows "usage: " on the help's first line ("kelvara [options]").
    Parser(std::string program, std::string synopsis, Wording wording = {});
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Text shown between the usage line and the options, and after the options.
    Parser& Description(std::string text);
    Parser& Footer(std::string text);

    // An option that takes a value; `names` is "--name" or "-n,--name" (the last long name is
    // the one messages give), `valueName` what the help shows after it ("DIR"). The help text
    // may hold line breaks; its lines are indented alike.
    Parser& Value(const std::string& names, const std::string& valueName, std::optional<std::string>& target, const std::string& help);
    // The same, for a value whose absence its target's own default stands for.
    Parser& Value(const std::string& names, const std::string& valueName, std::string& target, const std::string& help);
    Parser& Flag(const std::string& names, bool& target, const std::string& help);
    // Collects the arguments that are no option, in their order; without it, one is refused.
    Parser& Positionals(std::vector<std::string>& target);

    // Sets the targets from `arguments` (the program's name left out). The error is one line
    // without the program's name: ErrorLine makes the line a program prints.
    Engine::Result<void> Parse(const std::vector<std::string>& arguments);

    // The usage line, the description, the options with their help, and the footer.
    std::string Help() const;
    // "PROGRAM: MESSAGE; HINT\n": the one form of a wrong use, which exits with status 2.
    std::string ErrorLine(const std::string& message) const;

private:
    struct State;
    std::unique_ptr<State> state;
};

}
