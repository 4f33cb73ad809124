/*
 * Writes a pattern as one line of text and reads such lines back. Format puts a marker, a version,
 * the name, four phases in seconds and the length between semicolons, and escapes characters of
 * the name that would break this form. Parse gives a variant with either the pattern or the one
 * problem found, so a test has to ask which it holds before it takes the value.
 */
#include "app/own/OwnPatterns.h"
#include "app/own/PatternLine.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

using Own::BreathPattern;
using Own::LengthUnit;
using Own::PatternLine;
using Own::PatternProblem;

TEST(PatternLineTest, FormatsOneShortLineThatReadsBackTheSamePattern)
{
    BreathPattern box { "Box breathing", { 8, 8, 8, 8 }, LengthUnit::Repetitions, 10 };
    // 8 halves are written as 4 s. The length is r for repetitions or m for minutes.
    EXPECT_EQ(PatternLine::Format(box), "kelvara-pattern:v1;name=Box breathing;4;4;4;4;r=10");
    std::vector<BreathPattern> patterns = Own::OwnPatterns::Presets({ "Квадратное дыхание", "4-7-8", "Когерентное", "Долгий выдох" });
    // The name holds both the separator and the escape sign, and the timings include half seconds
    // and the longest exhale and length, 30 s and 60 minutes.
    patterns.push_back({ "50% ; odd", { 3, 0, 60, 1 }, LengthUnit::Minutes, 60 });
    for (const auto& pattern : patterns) {
        auto line = PatternLine::Format(pattern);
        auto parsed = PatternLine::Parse(line);
        // Getting the pattern from a variant that holds a problem would throw, so the test stops
        // here instead.
        ASSERT_TRUE(std::holds_alternative<BreathPattern>(parsed)) << line;
        EXPECT_EQ(std::get<BreathPattern>(parsed), pattern) << line;
    }
    // Letters outside ASCII are written as they are; only the signs with a meaning in the line are
    // escaped.
    EXPECT_EQ(PatternLine::Format(patterns[2]), "kelvara-pattern:v1;name=Когерентное;5.5;0;5.5;0;m=5");
    // The percent sign becomes %25 and the semicolon %3B. An unescaped percent sign would be read
    // as the start of an escape, and a semicolon would add a field.
    EXPECT_EQ(PatternLine::Format(patterns.back()), "kelvara-pattern:v1;name=50%25 %3B odd;1.5;0;30;0.5;m=60");
}

TEST(PatternLineTest, ABadLineSaysWhatIsWrong)
{
    // Rows go from the line as a whole to its parts: marker, version, number and names of fields,
    // then the values. An escape that is cut short or not hexadecimal spoils the fields, while %0A
    // is a valid escape whose line break is then refused as part of the name.
    struct Case {
        std::string line;
        PatternProblem problem;
    } cases[] = {
        { "", PatternProblem::NotALine },
        { "hello", PatternProblem::NotALine },
        { "kelvara-pattern:v2;name=A;4;4;4;4;r=10", PatternProblem::LineVersion },
        { "kelvara-pattern:", PatternProblem::LineVersion },
        { "kelvara-pattern:v1;name=A;4;4;4;r=10", PatternProblem::LineFields },
        { "kelvara-pattern:v1;name=A;4;4;4;4;r=10;extra", PatternProblem::LineFields },
        { "kelvara-pattern:v1;nom=A;4;4;4;4;r=10", PatternProblem::LineFields },
        { "kelvara-pattern:v1;name=A;4;4;4;4;x=10", PatternProblem::LineFields },
        { "kelvara-pattern:v1;name=A%2;4;4;4;4;r=10", PatternProblem::LineFields },
        { "kelvara-pattern:v1;name=A%zz;4;4;4;4;r=10", PatternProblem::LineFields },
        { "kelvara-pattern:v1;name=;4;4;4;4;r=10", PatternProblem::NameEmpty },
        { "kelvara-pattern:v1;name=A%0A;4;4;4;4;r=10", PatternProblem::NameControl },
        { "kelvara-pattern:v1;name=" + std::string(25, 'n') + ";4;4;4;4;r=10", PatternProblem::NameTooLong },
        { "kelvara-pattern:v1;name=A;0.5;4;4;4;r=10", PatternProblem::InhaleRange },
        { "kelvara-pattern:v1;name=A;4;61;4;4;r=10", PatternProblem::HoldInRange },
        { "kelvara-pattern:v1;name=A;4;4;31;4;r=10", PatternProblem::ExhaleRange },
        { "kelvara-pattern:v1;name=A;4;4;4;60.5;r=10", PatternProblem::HoldOutRange },
        { "kelvara-pattern:v1;name=A;4.2;4;4;4;r=10", PatternProblem::HalfSteps },
        { "kelvara-pattern:v1;name=A;four;4;4;4;r=10", PatternProblem::NotANumber },
        { "kelvara-pattern:v1;name=A;4;4;4;4;r=0", PatternProblem::RepetitionsRange },
        { "kelvara-pattern:v1;name=A;4;4;4;4;r=201", PatternProblem::RepetitionsRange },
        { "kelvara-pattern:v1;name=A;4;4;4;4;r=", PatternProblem::RepetitionsRange },
        { "kelvara-pattern:v1;name=A;4;4;4;4;m=61", PatternProblem::MinutesRange },
        { "kelvara-pattern:v1;name=A;4;4;4;4;m=99999999999999", PatternProblem::MinutesRange },
        { "kelvara-pattern:v1;name=" + std::string(300, 'n') + ";4;4;4;4;r=10", PatternProblem::NotALine },
    };
    // A name of 25 characters is too long as a name, but with 300 the whole line is refused before
    // its name is looked at. The 14-digit minutes do not fit a 32-bit int and must come out as out
    // of range, not wrap to some allowed number.
    for (const auto& c : cases) {
        auto parsed = PatternLine::Parse(c.line);
        ASSERT_TRUE(std::holds_alternative<PatternProblem>(parsed)) << c.line;
        EXPECT_EQ(std::get<PatternProblem>(parsed), c.problem) << c.line;
    }
}

TEST(PatternLineTest, SpacesAroundTheLineAndTheNameAreIgnored)
{
    // The spaces in front and the line break behind are what a pasted text may bring along. The
    // name is trimmed separately, inside its own field.
    auto parsed = PatternLine::Parse("  kelvara-pattern:v1;name= Calm ;4;0;6;0;r=3\n");
    ASSERT_TRUE(std::holds_alternative<BreathPattern>(parsed));
    // 4 s and 6 s are kept as 8 and 12 halves.
    EXPECT_EQ(std::get<BreathPattern>(parsed), (BreathPattern { "Calm", { 8, 0, 12, 0 }, LengthUnit::Repetitions, 3 }));
}
