/*
 * Checks a command-line parser through a small program whose options are bound to its own fields.
 * Parsing a list of arguments either fills those fields or gives an error message, while the help
 * text comes from the same declarations. A program may replace the wording of its errors and hint,
 * so each mistake is tried with the default wording and with a program's own.
 */
#include "engine/cli/Parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A program with one option of each kind, its targets read back after a parse.
struct Program {
    // Stays unset until the option is given, which lets a test tell a missing option from one
    // given an empty value.
    std::optional<std::string> dataDir;
    std::string name = "result";
    bool quiet = false;
    bool help = false;
    std::vector<std::string> words;
    // Parsing writes into the fields bound in the constructor, so a Program has to stay where it
    // was built: the parser of a copy would still write to the first one.
    Cli::Parser parser;

    explicit Program(Cli::Wording wording = {}, bool positionals = false)
        : parser("kelvara-example", "kelvara-example [options]", std::move(wording))
    {
        parser.Value("--data-dir", "DIR", dataDir, "where the records are")
            .Value("--name", "TEXT", name, "the caption,\nshown in the list")
            .Flag("--quiet", quiet, "no access log")
            .Flag("-h,--help", help, "this text");
        // Bound only on request, because it changes what a stray word means: collected into words
        // with it, a mistake without it.
        if (positionals)
            parser.Positionals(words);
    }
};

TEST(ParserTest, AValueFollowsAfterASpaceOrAnEqualsSign)
{
    struct Case {
        std::vector<std::string> arguments;
        std::optional<std::string> dataDir;
        std::string name;
    };
    const Case cases[] = {
        { { "--data-dir", "/tmp/a" }, "/tmp/a", "result" },
        { { "--data-dir=/tmp/a" }, "/tmp/a", "result" },
        // Only the first "=" separates: the rest belongs to the value.
        { { "--name=a=b" }, std::nullopt, "a=b" },
        // A value may look like an option: it is taken as the value it stands in place of.
        { { "--name", "--quiet" }, std::nullopt, "--quiet" },
        { { "--name", "-5" }, std::nullopt, "-5" },
        // The last of repeated values counts.
        { { "--data-dir=/a", "--data-dir", "/b" }, "/b", "result" },
        { {}, std::nullopt, "result" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        // A fresh program for each case, since the fields keep what an earlier parse wrote.
        Program program;
        ASSERT_TRUE(program.parser.Parse(c.arguments));
        EXPECT_EQ(program.dataDir, c.dataDir);
        EXPECT_EQ(program.name, c.name);
        // Shows that "--name --quiet" used the second word up as a value and did not also set the
        // flag.
        EXPECT_FALSE(program.quiet);
    }
    // "-h,--help" declares two spellings of one flag, and the short one alone sets it.
    Program flags;
    ASSERT_TRUE(flags.parser.Parse({ "-h", "--quiet" }));
    EXPECT_TRUE(flags.help);
    EXPECT_TRUE(flags.quiet);
}

TEST(ParserTest, MistakesAreOneLineInTheProgramsWords)
{
    Cli::Wording server;
    // The argument at fault replaces {}, here without the quotes that the default wording puts
    // around it.
    server.unknownOption = "unknown option {}";
    server.unexpectedArgument = "unknown option {}";
    // An empty wording turns this check off, so an empty value is accepted. A value missing
    // altogether is still a mistake.
    server.emptyValue = "";
    struct Case {
        std::vector<std::string> arguments;
        std::string common;
        std::string own;
    };
    // The first mistake from the left is reported: "stray" wins over the later "--bogus". An
    // unknown option is named without its value, so "--bogus=3" is reported as "--bogus". An empty
    // own message means that the parse has to succeed.
    const Case cases[] = {
        { { "--bogus" }, "unknown option '--bogus'", "unknown option --bogus" },
        { { "--bogus", "3" }, "unknown option '--bogus'", "unknown option --bogus" },
        { { "--bogus=3" }, "unknown option '--bogus'", "unknown option --bogus" },
        { { "-x" }, "unknown option '-x'", "unknown option -x" },
        { { "stray" }, "unexpected argument 'stray'", "unknown option stray" },
        { { "--quiet", "stray", "--bogus" }, "unexpected argument 'stray'", "unknown option stray" },
        { { "--data-dir" }, "--data-dir needs a value", "--data-dir needs a value" },
        { { "--quiet", "--data-dir" }, "--data-dir needs a value", "--data-dir needs a value" },
        { { "--data-dir", "" }, "--data-dir needs a value", "" },
        { { "--data-dir=" }, "--data-dir needs a value", "" },
        { { "--quiet=yes" }, "--quiet takes no value", "--quiet takes no value" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        Program common;
        auto parsed = common.parser.Parse(c.arguments);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.GetError().message, c.common);
        Program own(server);
        auto ownParsed = own.parser.Parse(c.arguments);
        if (c.own.empty()) {
            // An empty value is the program's to judge: "--data-dir=" never takes what follows.
            ASSERT_TRUE(ownParsed) << ownParsed.GetError().message;
            // The field is set to an empty string, not left unset.
            EXPECT_EQ(own.dataDir, "");
            continue;
        }
        ASSERT_FALSE(ownParsed);
        EXPECT_EQ(ownParsed.GetError().message, c.own);
    }
    Program program;
    EXPECT_EQ(program.parser.ErrorLine("unknown option '--bogus'"), "kelvara-example: unknown option '--bogus'; try --help\n");
    Cli::Wording bare;
    // Without a hint the "; try --help" goes entirely, its separator included.
    bare.hint = "";
    EXPECT_EQ(Program(bare).parser.ErrorLine("--frames needs --headless"), "kelvara-example: --frames needs --headless\n");
}

TEST(ParserTest, PositionalsAreCollectedInOrderBetweenOptions)
{
    Program program({}, true);
    ASSERT_TRUE(program.parser.Parse({ "import", "--data-dir=/d", "a.json", "--quiet", "b.json" }));
    EXPECT_EQ(program.words, (std::vector<std::string> { "import", "a.json", "b.json" }));
    EXPECT_EQ(program.dataDir, "/d");
    EXPECT_TRUE(program.quiet);
    // Collecting positionals does not excuse a misspelt option: a word that starts with dashes is
    // still checked against the declared ones.
    Program unknown({}, true);
    auto parsed = unknown.parser.Parse({ "import", "--force" });
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.GetError().message, "unknown option '--force'");
}

TEST(ParserTest, HelpListsEveryOptionWithItsValueInOneColumn)
{
    Program program;
    program.parser.Description("Reads the records.").Footer("Exit status: 0.");
    // The widest entry, "--data-dir DIR", has 14 characters; with an indent of 2 and a gap of 2,
    // every explanation starts after 18 characters. The second line of a two-line explanation is
    // indented to the same place.
    EXPECT_EQ(program.parser.Help(),
        "usage: kelvara-example [options]\n"
        "\n"
        "Reads the records.\n"
        "\n"
        "options:\n"
        "  --data-dir DIR  where the records are\n"
        "  --name TEXT     the caption,\n"
        "                  shown in the list\n"
        "  --quiet         no access log\n"
        "  -h,--help       this text\n"
        "\n"
        "Exit status: 0.\n");
}

}
