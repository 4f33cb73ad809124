/*
 * Feeds argument lists to CommandLine::Parse and checks both outcomes: a refused list gives one
 * exact message, and an accepted one fills the fields of the result. The lists leave out the
 * program's name, so "remind" counts as a command when it is the first element, and it then has
 * its own set of options. Neighbouring values on both sides of a limit are split between the two
 * tests, so a changed limit has to be changed in both.
 */
#include "app/main/CommandLine.h"
#include "engine/services/DateTime.h"

#include <gtest/gtest.h>

using Main::CommandLine;

TEST(CommandLineTest, RefusesWhatCannotBeMeantWithOneLine)
{
    // The whole message is compared, so any change of wording in the parser has to be made here as
    // well.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // Some rows fix which complaint wins. "--frames -1" without --headless is told about the
    // negative number, so values are checked before combinations, and --script with --frames gets
    // the script's message rather than "needs --headless". NaN needs care, since it compares false
    // with any limit: --seconds refuses it as not finite, --scale as out of range. "2027-02-30
    // 10:00" has the right form but names no real day. In the last row the third number, 31, is
    // the exhale, one above its limit of 30.
    const Case cases[] = {
        { { "--frames", "10" }, "--frames needs --headless" },
        { { "--seconds", "2" }, "--seconds needs --headless" },
        { { "--timing-report", "t.txt" }, "--timing-report needs --headless or --script" },
        { { "--headless", "--frames", "10", "--seconds", "2" }, "--frames and --seconds cannot be used together" },
        { { "--script", "a.kvs", "--frames", "10" }, "--frames cannot be used with --script: the script sets how long the run lasts" },
        { { "--fps", "0" }, "--fps must be above 0 and at most 10000" },
        { { "--fps", "10001" }, "--fps must be above 0 and at most 10000" },
        { { "--fps", "fast" }, "--fps needs a number, got 'fast'" },
        { { "--frames", "-1" }, "--frames must not be negative" },
        { { "--headless", "--seconds", "-1" }, "--seconds must not be negative" },
        { { "--headless", "--seconds", "nan" }, "--seconds needs a finite number of seconds, got 'nan'" },
        { { "--headless", "--seconds", "inf" }, "--seconds needs a finite number of seconds, got 'inf'" },
        { { "--headless", "--seconds", "-infinity" }, "--seconds needs a finite number of seconds, got '-infinity'" },
        { { "--headless", "--seconds", "86400.5" }, "--seconds must be at most 86400 (a day)" },
        { { "--headless", "--seconds", "1e9" }, "--seconds must be at most 86400 (a day)" },
        { { "--data-dir", "" }, "--data-dir needs a value, got an empty one" },
        { { "--lang", "" }, "--lang needs a value, got an empty one" },
        { { "--data-dir" }, "--data-dir needs a value" },
        { { "--players-url", "ftp://host/" }, "--players-url must be \"embedded\" or an http:// or https:// URL, got 'ftp://host/'" },
        { { "--players-url", "https://" }, "--players-url must be \"embedded\" or an http:// or https:// URL, got 'https://'" },
        { { "--players-url", "localhost:8080" }, "--players-url must be \"embedded\" or an http:// or https:// URL, got 'localhost:8080'" },
        { { "--now", "tomorrow" }, "--now needs a local time like \"2027-03-01 09:30\", got 'tomorrow'" },
        { { "--now", "2027-02-30 10:00" }, "--now needs a local time like \"2027-03-01 09:30\", got '2027-02-30 10:00'" },
        { { "--now", "2027-03-01x" }, "--now needs a local time like \"2027-03-01 09:30\", got '2027-03-01x'" },
        { { "--window" }, "unknown option '--window' (see --help)" },
        { { "--scale", "0.5" }, "--scale must be from 1 to 2 (1 is the normal size, 2 twice as large), got 0.5" },
        { { "--scale", "2.5" }, "--scale must be from 1 to 2 (1 is the normal size, 2 twice as large), got 2.5" },
        { { "--scale", "nan" }, "--scale must be from 1 to 2 (1 is the normal size, 2 twice as large), got nan" },
        { { "--scale", "big" }, "--scale needs a number from 1 to 2, got 'big'" },
        { { "--scale", "150%" }, "--scale needs a number from 1 to 2, got '150%'" },
        // remind takes only its own options.
        { { "remind", "--headless" }, "unknown option '--headless' (see --help)" },
        { { "remind", "--stay", "--now", "2027-03-01 09:30" }, "--stay cannot be used with --now: it follows the real clock" },
        { { "remind", "--wait", "-1" }, "--wait must be between 0 and 3600 seconds" },
        { { "remind", "--wait", "soon" }, "--wait needs a number, got 'soon'" },
        { { "remind", "--now", "09:30" }, "--now needs a local time like \"2027-03-01 09:30\", got '09:30'" },
        { { "remind", "now" }, "unexpected argument 'now' (see --help)" },
        { { "--headless", "remind" }, "unexpected argument 'remind' (see --help)" },
        { { "--pattern", "box" }, "--pattern: not a pattern line (it starts with \"kelvara-pattern:\")" },
        { { "--pattern", "kelvara-pattern:v1;name=A;4;4;31;4;r=10" }, "--pattern: the exhale is not 1 to 30 s" },
    };
    for (auto& test : cases) {
        auto parsed = CommandLine::Parse(test.arguments);
        // Stops at a list that is wrongly accepted, since there would be no error to read; a wrong
        // message lets the remaining cases run.
        ASSERT_FALSE(parsed) << test.message;
        EXPECT_EQ(parsed.GetError().message, test.message);
    }
}

TEST(CommandLineTest, AcceptsTheDocumentedForms)
{
    // 1.5 and 0.5 are exact in binary, so the parsed numbers can be compared with plain equality.
    // An fps below 1 is allowed, as the limit is merely above 0.
    auto parsed = CommandLine::Parse({ "--headless", "--seconds", "1.5", "--fps", "0.5", "--players-url", "http://127.0.0.1:9000/", "--verbose", "--no-analytics" });
    ASSERT_TRUE(parsed) << parsed.GetError().message;
    EXPECT_TRUE(parsed->headless);
    EXPECT_EQ(parsed->seconds, 1.5);
    EXPECT_EQ(parsed->fps, 0.5f);
    EXPECT_TRUE(parsed->verbose);
    EXPECT_TRUE(parsed->noAnalytics);
    // Checks the default as well, so a flag that was stuck on would be noticed.
    EXPECT_FALSE(CommandLine::Parse({ "--headless" })->noAnalytics);
    EXPECT_TRUE(CommandLine::Parse({ "--speak" })->speak);
    EXPECT_FALSE(CommandLine::Parse({ "--headless" })->speak);
    EXPECT_TRUE(CommandLine::Parse({ "--players-url", "embedded" }));
    EXPECT_TRUE(CommandLine::Parse({ "--players-url", "https://kelvara.example.firebaseio.com/" }));
    EXPECT_TRUE(CommandLine::Parse({ "--script", "journey.kvs", "--fps", "30" }));
    // A value may also be joined to its option with "=". The report is accepted without --headless
    // because a script is given.
    EXPECT_EQ(CommandLine::Parse({ "--script", "journey.kvs", "--timing-report=t.txt" })->timingReport, "t.txt");
    // Exactly one day is still allowed; the refused 86400.5 is just past it.
    EXPECT_EQ(CommandLine::Parse({ "--headless", "--seconds", "86400" })->seconds, 86400);
    EXPECT_EQ(CommandLine::Parse({ "--now", "2027-03-01 09:30" })->now, Engine::DateTime::FromParts(2027, 3, 1, 9, 30).Value());
    // A date without a time is accepted and gives the same moment as FromParts called without
    // hours and minutes.
    EXPECT_EQ(CommandLine::Parse({ "--now", "2027-03-01" })->now, Engine::DateTime::FromParts(2027, 3, 1).Value());
    // Without --now the field stays unset, which keeps "no time given" apart from any real time.
    EXPECT_FALSE(CommandLine::Parse({})->now);
    EXPECT_FALSE(CommandLine::Parse({})->remind);

    // The shared options --data-dir, --lang and --now work after "remind" too, next to its own
    // --wait.
    auto remind = CommandLine::Parse({ "remind", "--data-dir", "/d", "--lang", "ru", "--now", "2027-03-01 09:30", "--wait", "5" });
    ASSERT_TRUE(remind) << remind.GetError().message;
    EXPECT_TRUE(remind->remind);
    EXPECT_EQ(remind->dataDirectory, "/d");
    EXPECT_EQ(remind->language, "ru");
    EXPECT_EQ(remind->waitSeconds, 5);
    EXPECT_EQ(remind->now, Engine::DateTime::FromParts(2027, 3, 1, 9, 30).Value());
    EXPECT_TRUE(CommandLine::Parse({ "remind", "--stay" })->stay);
    EXPECT_TRUE(CommandLine::Parse({ "remind", "--help" })->help);
    auto pattern = CommandLine::Parse({ "--pattern", "kelvara-pattern:v1;name=Teacher;3;1;5;1;r=4" });
    // The result is tested before its pattern, because reading the pattern of a failed parse would
    // not be valid.
    ASSERT_TRUE(pattern && pattern->pattern);
    // The four lengths come back doubled: 3;1;5;1 in the line is 6, 2, 10, 2 in the pattern. "r=4"
    // becomes a length of 4 repetitions.
    EXPECT_EQ(*pattern->pattern, (Own::BreathPattern { "Teacher", { 6, 2, 10, 2 }, Own::LengthUnit::Repetitions, 4 }));
    EXPECT_FALSE(CommandLine::Parse({})->pattern);
    EXPECT_FALSE(CommandLine::Parse({})->scale);
    // Covers both ends of the range and a value between them. std::to_string writes six decimals,
    // such as "1.250000", and these values survive that without rounding, so they compare equal.
    for (float scale : { 1.0f, 1.25f, 2.0f })
        EXPECT_EQ(CommandLine::Parse({ "--scale", std::to_string(scale) })->scale, scale);
}
