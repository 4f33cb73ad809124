#include "app/core/ControlPause.h"
#include "app/core/StudyData.h"
#include "app/core/TrainingData.h"
#include "app/main/AppTypes.h"
#include "app/study/StudyMarkup.h"
#include "app/timed/ControlPause.h"
#include "engine/assets/Resources.h"
#include "engine/scene/Fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

using Model::StudyMarkup;

// Every number an article quotes about its own level is marked, and the marks agree with the
// level data: retuning a level fails here until its article follows.
namespace {

std::filesystem::path SourceDir()
{
    const char* dir = std::getenv("KELVARA_SOURCE_DIR");
    return dir ? dir : ".";
}

bool Number(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

// Empty when the fact holds for `level`, else what is wrong.
std::string Check(const StudyMarkup::Fact& fact, const Model::TrainingData& level)
{
    if (fact.name == "band") {
        auto dash = fact.value.find('-');
        double low = 0, high = 0;
        if (dash == std::string::npos || !Number(fact.value.substr(0, dash), low) || !Number(fact.value.substr(dash + 1), high))
            return "a band is written as low-high";
        auto grade = [](double seconds) { return Controller::ControlPause::FindResult(float(seconds)); };
        if (grade(low) != grade(high) || (low > 0 && grade(low - 1) == grade(low)) || grade(high + 1) == grade(high))
            return "the grades do not change at " + fact.value;
        return {};
    }
    double value = 0;
    if (!Number(fact.value, value))
        return "the value is no number";
    if (fact.name == "bandWidth") {
        // Every grade between the first (from zero) and the top (open-ended) spans that many whole seconds.
        auto grade = [](int seconds) { return Controller::ControlPause::FindResult(float(seconds)); };
        int top = grade(100000);
        for (int start = 0, seconds = 1; grade(start) != top; ++seconds) {
            if (grade(seconds) == grade(start))
                continue;
            if (start > 0 && seconds - start != value)
                return "the grade from " + std::to_string(start) + " s spans " + std::to_string(seconds - start) + " s";
            start = seconds;
        }
        return {};
    }
    double actual = 0, tolerance = 0;
    if (fact.name == "inhale")
        actual = level.Breath();
    else if (fact.name == "holdIn")
        actual = level.HoldIn();
    else if (fact.name == "exhale")
        actual = level.Exhale();
    else if (fact.name == "holdOut")
        actual = level.HoldOut();
    else if (fact.name == "repetitions")
        actual = level.Repetition();
    else if (fact.name == "minutes") {
        // Articles say "about" a length: a quarter of a minute either way.
        actual = (level.Breath() + level.HoldIn() + level.Exhale() + level.HoldOut()) * level.Repetition() / 60.0;
        tolerance = 0.25;
    } else if (fact.name == "controlPause") {
        if (!level.ControlPause())
            return "the level has no control pause";
        actual = level.ControlPause()->Time();
    } else
        return "no such fact";
    if (std::abs(actual - value) > tolerance + 1e-6)
        return "the level has " + std::to_string(actual);
    return {};
}

std::string Describe(const StudyMarkup::Fact& fact) { return fact.name + "=" + fact.value; }

}

TEST(StudyMarkupTest, EveryMarkedNumberOfAnArticleMatchesItsLevelInEveryLanguage)
{
    Main::RegisterAppTypes();
    Engine::Resources::SetContentRoot(SourceDir() / "content");
    auto levels = Engine::Resources::LoadAll<Model::TrainingData>("Trainings");
    ASSERT_FALSE(levels.empty());
    int marked = 0;
    for (auto* level : levels) {
        auto* article = level->StudyData();
        if (!article)
            continue;
        auto where = "level " + std::to_string(level->Level()) + " (" + article->title + ")";
        auto facts = StudyMarkup::Facts(article->description);
        for (auto& fact : facts) {
            ++marked;
            auto problem = Check(fact, *level);
            EXPECT_TRUE(problem.empty()) << where << ": [[" << Describe(fact) << "]]: " << problem;
        }
        EXPECT_EQ(StudyMarkup::Plain(article->description).find("[["), std::string::npos) << where << ": an unclosed mark";
        // A translation quotes the same numbers, so that retuning one language is not enough.
        std::vector<std::string> expected;
        for (auto& fact : facts)
            expected.push_back(Describe(fact));
        std::sort(expected.begin(), expected.end());
        for (auto& translation : article->translations) {
            std::vector<std::string> translated;
            for (auto& fact : StudyMarkup::Facts(translation.description))
                translated.push_back(Describe(fact));
            std::sort(translated.begin(), translated.end());
            EXPECT_EQ(translated, expected) << where << ", " << Engine::FieldCodec<Engine::SystemLanguage>::Dump(translation.language);
            EXPECT_EQ(StudyMarkup::Plain(translation.description).find("[["), std::string::npos) << where << ": an unclosed mark";
        }
    }
    EXPECT_GT(marked, 0);
    Engine::Resources::SetContentRoot("content");
}
