/*
 * Fixes the limits and conversions of a pattern at their edges. Phases are whole counts of half
 * seconds, so 5.5 s is 11 and no fraction is stored. The checks return an empty optional for a
 * good value and the problem otherwise, while ParseHalves returns the value and hands the problem
 * out through a pointer. The last test covers what a pattern derives from its phases and length:
 * repetitions, total time and the texts shown.
 */
#include "app/own/PatternRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using Core::SectorType;
using Own::BreathPattern;
using Own::LengthUnit;
using Own::PatternProblem;
using Own::PatternRules;

TEST(PatternRulesTest, NamesAreOneToTwentyFourCharactersUniqueAndPrintable)
{
    // The names already in use, against which each case is checked.
    std::vector<BreathPattern> others { { "Box", { 8, 8, 8, 8 }, LengthUnit::Repetitions, 10 } };
    // An empty optional means the name is accepted. Names are compared with case, so "box" may
    // stand beside "Box". The byte \xff cannot occur in UTF-8 and is refused in the same way as a
    // control character.
    struct Case {
        std::string name;
        std::optional<PatternProblem> problem;
    } cases[] = {
        { "", PatternProblem::NameEmpty },
        { "A", std::nullopt },
        { std::string(24, 'x'), std::nullopt },
        { std::string(25, 'x'), PatternProblem::NameTooLong },
        // Characters, not bytes: 24 Cyrillic letters are 48 bytes.
        { "Квадратное дыхание 12345", std::nullopt },
        { "Квадратное дыхание 123456", PatternProblem::NameTooLong },
        { "Box", PatternProblem::NameTaken },
        { "box", std::nullopt },
        { "Tab\there", PatternProblem::NameControl },
        { "bad \xff byte", PatternProblem::NameControl },
    };
    for (const auto& c : cases)
        EXPECT_EQ(PatternRules::CheckName(c.name, others), c.problem) << c.name;
    EXPECT_EQ(PatternRules::TrimName("  Box  "), "Box");
    // Trimming leaves nothing of a name made of spaces, so a check after it reports an empty name.
    EXPECT_EQ(PatternRules::TrimName("   "), "");
}

TEST(PatternRulesTest, BreathsAreOneToThirtySecondsAndHoldsZeroToSixty)
{
    // Values are in halves: a breath may have 2 to 60, a hold 0 to 120. The rows lie on these
    // limits and one step outside them.
    struct Case {
        SectorType phase;
        int halves;
        std::optional<PatternProblem> problem;
    } cases[] = {
        { SectorType::Breath, 1, PatternProblem::InhaleRange },
        { SectorType::Breath, 2, std::nullopt },
        { SectorType::Breath, 60, std::nullopt },
        { SectorType::Breath, 61, PatternProblem::InhaleRange },
        { SectorType::Exhale, 0, PatternProblem::ExhaleRange },
        { SectorType::Exhale, 61, PatternProblem::ExhaleRange },
        { SectorType::HoldIn, 0, std::nullopt },
        { SectorType::HoldIn, 120, std::nullopt },
        { SectorType::HoldIn, 121, PatternProblem::HoldInRange },
        { SectorType::HoldOut, -1, PatternProblem::HoldOutRange },
    };
    // A scoped enum cannot be printed by itself, so the phase is shown as a number.
    for (const auto& c : cases)
        EXPECT_EQ(PatternRules::CheckPhase(c.phase, c.halves), c.problem) << int(c.phase) << " " << c.halves;
    EXPECT_EQ(PatternRules::CheckLength(LengthUnit::Repetitions, 200), std::nullopt);
    EXPECT_EQ(PatternRules::CheckLength(LengthUnit::Repetitions, 201), PatternProblem::RepetitionsRange);
    EXPECT_EQ(PatternRules::CheckLength(LengthUnit::Repetitions, 0), PatternProblem::RepetitionsRange);
    EXPECT_EQ(PatternRules::CheckLength(LengthUnit::Minutes, 60), std::nullopt);
    EXPECT_EQ(PatternRules::CheckLength(LengthUnit::Minutes, 61), PatternProblem::MinutesRange);
}

TEST(PatternRulesTest, TypedSecondsAreReadInHalfSteps)
{
    // The problem counts only in rows without halves; elsewhere it is a filler. A number off the
    // half steps, such as 5.3, is told apart from text that is no number. Digits are needed on
    // both sides of the point, so "5." and ".5" are refused. The 11-digit value would not fit an
    // int and is refused, not wrapped.
    struct Case {
        const char* text;
        std::optional<int> halves;
        PatternProblem problem;
    } cases[] = {
        { "4", 8, {} },
        { " 4 ", 8, {} },
        { "5.5", 11, {} },
        { "5,5", 11, {} },
        { "5.50", 11, {} },
        { "6.0", 12, {} },
        { "0", 0, {} },
        { "5.3", std::nullopt, PatternProblem::HalfSteps },
        { "5.55", std::nullopt, PatternProblem::HalfSteps },
        { "5.", std::nullopt, PatternProblem::NotANumber },
        { ".5", std::nullopt, PatternProblem::NotANumber },
        { "-1", std::nullopt, PatternProblem::NotANumber },
        { "four", std::nullopt, PatternProblem::NotANumber },
        { "", std::nullopt, PatternProblem::NotANumber },
        { "4s", std::nullopt, PatternProblem::NotANumber },
        { "99999999999", std::nullopt, PatternProblem::NotANumber },
    };
    for (const auto& c : cases) {
        // Starts as a problem that no row expects, so a refusal that forgets to set it fails the
        // comparison below.
        PatternProblem problem = PatternProblem::NameEmpty;
        EXPECT_EQ(PatternRules::ParseHalves(c.text, &problem), c.halves) << c.text;
        if (!c.halves) {
            EXPECT_EQ(problem, c.problem) << c.text;
        }
    }
    // The fraction is written only for an odd count: 11 gives 5.5, but 8 gives 4 and not 4.0.
    EXPECT_EQ(PatternRules::FormatHalves(11), "5.5");
    EXPECT_EQ(PatternRules::FormatHalves(8), "4");
}

TEST(PatternRulesTest, MinutesArePlayedAsTheNearestWholeRepetitions)
{
    // A coherent 5.5-0-5.5-0 cycle is 11 s: 5 minutes are 27.3 cycles, played as 27.
    BreathPattern coherent { "Coherent", { 11, 0, 11, 0 }, LengthUnit::Minutes, 5 };
    EXPECT_EQ(coherent.Repetitions(), 27);
    // The total is the time really played, 27 cycles of 11 s, and not the 300 s that were asked
    // for.
    EXPECT_FLOAT_EQ(coherent.TotalSeconds(), 297);
    EXPECT_EQ(coherent.LengthText(), "27 \u00d7 00:11 = 04:57");
    BreathPattern long60 { "Long", { 60, 120, 60, 120 }, LengthUnit::Minutes, 1 };
    // A cycle longer than the minutes is still played once.
    EXPECT_EQ(long60.Repetitions(), 1);
    BreathPattern box { "Box", { 8, 8, 8, 8 }, LengthUnit::Repetitions, 10 };
    // 32 halves make a cycle of 16 s, and 10 of them are 160 s.
    EXPECT_EQ(box.LengthText(), "10 \u00d7 00:16 = 02:40");
    EXPECT_EQ(box.PhasesText(), "4 \u00b7 4 \u00b7 4 \u00b7 4");
}
