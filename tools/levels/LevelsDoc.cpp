/*
 * Turns the loaded levels into Markdown: a table with one row per level and a set of named figures
 * that a template can quote. Render gathers both into one map and copies the template through,
 * swapping each placeholder for its value. The training counts in the table and in the figures
 * come from TrainingsAtNormal, so the two cannot disagree. The object keeps only pointers to the
 * levels, which must outlive it, and its methods change nothing.
 */
#include "tools/levels/LevelsDoc.h"

#include "app/core/TrainingData.h"
#include "engine/scene/Fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <sstream>

namespace Levels {

namespace {

// Seconds and minutes as a person reads them: whole values without decimals, others with one.
std::string Number(float value)
{
    // 4 gives "4" and 4.5 gives "4.5". The test looks at the exact value, so 4.96 is not whole and
    // is printed as "5.0".
    char text[32];
    if (value == std::floor(value))
        std::snprintf(text, sizeof text, "%.0f", double(value));
    else
        std::snprintf(text, sizeof text, "%.1f", double(value));
    return text;
}

std::string Minutes(float seconds)
{
    // Keeps one decimal even for whole minutes: 90 seconds give "1.5" and 120 give "2.0".
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(seconds) / 60);
    return text;
}

std::string Phases(float breath, float holdIn, float exhale, float holdOut)
{
    return Number(breath) + " / " + Number(holdIn) + " / " + Number(exhale) + " / " + Number(holdOut);
}

// The first reward with the given state wins. A level without one yields 0, which
// TrainingsAtNormal treats like a reward that earns nothing.
int RewardOf(const Model::TrainingData& level, Model::Reward::RewardState state)
{
    for (auto& reward : level.Rewards()) {
        if (reward.state == state)
            return reward.value;
    }
    return 0;
}

// A table cell may not hold the column separator.
std::string Cell(std::string text)
{
    // Each bar grows into a backslash and a bar, so the search resumes two characters on. In "a|b"
    // the bar at 1 is replaced and the search goes on at 3; resuming at 2 would find the same bar
    // again and never end.
    for (std::size_t at = text.find('|'); at != std::string::npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

// Rounds up for a of 0 or more and b above 0: 7 by 3 is 9 / 3 = 3, and 0 by 3 is 2 / 3 = 0.
int CeilDiv(int a, int b) { return (a + b - 1) / b; }

// A target's grade as the test's band number (1 to 9): the level files' names for the grades
// ("Avarage", "VeryGood") are no words a reader should meet.
std::string GradeOf(Core::ControlPauseState state) { return "grade " + std::to_string(static_cast<int>(state)); }

}

// The sum reads this->grants, since the parameter of the same name has already been moved from. It
// relies on `granted` being declared after `grants` in the class, because members are initialised
// in declaration order.
LevelsDoc::LevelsDoc(std::vector<const Model::TrainingData*> levels, std::vector<int> grants)
    : levels(std::move(levels))
    , grants(std::move(grants))
    , granted(std::accumulate(this->grants.begin(), this->grants.end(), 0))
{
}

int LevelsDoc::TrainingsAtNormal(std::size_t index) const
{
    const Model::TrainingData& level = *levels[index];
    int normal = RewardOf(level, Model::Reward::RewardState::Normal);
    // Guards the division below and gives callers a value they can tell from 0, which means that
    // no training is needed.
    if (normal <= 0)
        return -1;
    // Only the first level is credited with the grants. With a need of 100, grants of 30 and 20
    // points per training, 70 are missing and CeilDiv gives 4; a later level with the same need
    // takes 5.
    int missing = level.ExperienceNeed() - (index == 0 ? granted : 0);
    return missing <= 0 ? 0 : CeilDiv(missing, normal);
}

std::string LevelsDoc::Table() const
{
    using State = Model::Reward::RewardState;
    std::ostringstream out;
    // The header, the alignment row and the cells written in the loop must keep the same number
    // and order of columns.
    out << "| Level | Inhale / hold / exhale / hold, s | Repetitions | Minutes | Phase mode, min | Need "
           "| Easy / Normal / Hard | Trainings at Normal | Control pause | Walking, s | Mouth, s | Push-ups, s "
           "| Study article |\n";
    out << "|---:|:---:|---:|---:|---:|---:|:---:|---:|:---|:---:|---:|:---:|:---|\n";
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const Model::TrainingData& level = *levels[i];
        int trainings = TrainingsAtNormal(i);
        // The -1 for a level that cannot be reached this way is shown as "never". The star on the
        // first row belongs to the footnote after the loop, and both appear only when there are
        // grants.
        out << "| " << level.Level()
            << " | " << Phases(level.Breath(), level.HoldIn(), level.Exhale(), level.HoldOut())
            << " | " << level.Repetition()
            << " | " << Minutes(level.GetAmount())
            << " | " << Minutes(level.GetSimpleAmount())
            << " | " << level.ExperienceNeed()
            << " | " << RewardOf(level, State::Easy) << " / " << RewardOf(level, State::Normal) << " / "
            << RewardOf(level, State::Hard)
            << " | " << (trainings < 0 ? std::string("never") : std::to_string(trainings)) << (i == 0 && granted > 0 ? "*" : "")
            << " | ";
        // The exercises are optional: a null pointer means the level has none, and the cell gets a
        // dash so the columns stay aligned.
        if (auto* pause = level.ControlPause())
            out << pause->Time() << " s, " << GradeOf(pause->State());
        else
            out << "—";
        out << " | ";
        if (auto* walk = level.WalkBreathData())
            out << Phases(walk->Breath(), walk->HoldIn(), walk->Exhale(), walk->HoldOut());
        else
            out << "—";
        out << " | ";
        if (auto* mouth = level.MouseBreathData())
            out << mouth->Time();
        else
            out << "—";
        out << " | ";
        if (auto* pushUp = level.PushUpBreathData())
            out << Phases(pushUp->Breath(), pushUp->HoldIn(), pushUp->Exhale(), pushUp->HoldOut());
        else
            out << "—";
        // The title is free text, so it goes through Cell; a bare bar in it would split the row.
        out << " | " << (level.StudyData() ? Cell(level.StudyData()->title) : std::string("—")) << " |\n";
    }
    if (!levels.empty() && granted > 0)
        out << "\n\\* after the " << granted << " points of the one-time grants.\n";
    return out.str();
}

std::map<std::string, std::string> LevelsDoc::Figures() const
{
    std::map<std::string, std::string> figures;
    figures["LEVEL_COUNT"] = std::to_string(levels.size());
    figures["GRANTS"] = std::to_string(granted);
    std::string list;
    for (int grant : grants)
        list += (list.empty() ? "" : " + ") + std::to_string(grant);
    figures["GRANT_LIST"] = list;
    int total = 0;
    // A level that Normal trainings never reach returns -1 and is counted as 0, so it does not
    // lower the total.
    for (std::size_t i = 0; i < levels.size(); ++i)
        total += std::max(TrainingsAtNormal(i), 0);
    figures["TOTAL_NORMAL"] = std::to_string(total);
    figures["DAYS_AT_THREE"] = std::to_string(CeilDiv(total, 3));
    figures["DAYS_AT_TWO"] = std::to_string(CeilDiv(total, 2));
    // Days are rounded up first, then weeks to the nearest whole: 100 trainings at three a day are
    // 34 days, and 34 / 7 is about 4.86, so 5 weeks.
    figures["WEEKS_AT_THREE"] = std::to_string(int(std::lround(CeilDiv(total, 3) / 7.0)));
    figures["WEEKS_AT_TWO"] = std::to_string(int(std::lround(CeilDiv(total, 2) / 7.0)));
    // Without levels there is no first or last one to read. The figures below are then absent, and
    // a template that uses them fails in Render as having an unknown placeholder.
    if (levels.empty())
        return figures;

    const Model::TrainingData& first = *levels.front();
    const Model::TrainingData& last = *levels.back();
    figures["FIRST_NEED"] = std::to_string(first.ExperienceNeed());
    figures["FIRST_NORMAL"] = std::to_string(RewardOf(first, Model::Reward::RewardState::Normal));
    figures["FIRST_TRAININGS"] = std::to_string(std::max(TrainingsAtNormal(0), 0));
    figures["FIRST_MINUTES"] = Minutes(first.GetAmount());
    figures["LAST_MINUTES"] = Minutes(last.GetAmount());
    figures["FIRST_PHASES"] = Phases(first.Breath(), first.HoldIn(), first.Exhale(), first.HoldOut());
    figures["LAST_PHASES"] = Phases(last.Breath(), last.HoldIn(), last.Exhale(), last.HoldOut());
    figures["FIRST_REPETITIONS"] = std::to_string(first.Repetition());
    figures["LAST_REPETITIONS"] = std::to_string(last.Repetition());
    figures["LAST_NEED"] = std::to_string(last.ExperienceNeed());

    // The runs of consecutive levels (after the first) that take the same number of Normal
    // trainings: "levels 2–10: 6, 11–20: 7".
    std::string runs;
    // `end` moves on while the next level needs as many trainings as level i, and the next run
    // starts just behind it. Counts of 6, 6, 7 for levels 2 to 4 give "levels 2–3: 6; levels 4:
    // 7".
    for (std::size_t i = 1; i < levels.size();) {
        std::size_t end = i;
        while (end + 1 < levels.size() && TrainingsAtNormal(end + 1) == TrainingsAtNormal(i))
            ++end;
        if (!runs.empty())
            runs += "; ";
        runs += "levels " + std::to_string(levels[i]->Level());
        if (end > i)
            runs += "–" + std::to_string(levels[end]->Level());
        runs += ": " + std::to_string(TrainingsAtNormal(i));
        i = end + 1;
    }
    figures["NORMAL_RUNS"] = runs;

    // The first level carrying each exercise's data.
    auto firstWith = [&](auto has) {
        for (auto* level : levels) {
            if (has(*level))
                return std::to_string(level->Level());
        }
        // Spelled as a std::string because both returns of the lambda must have the same type for
        // it to be deduced.
        return std::string("none");
    };
    figures["WALK_FROM"] = firstWith([](const Model::TrainingData& l) { return l.WalkBreathData() != nullptr; });
    figures["MOUTH_FROM"] = firstWith([](const Model::TrainingData& l) { return l.MouseBreathData() != nullptr; });
    figures["PUSHUP_FROM"] = firstWith([](const Model::TrainingData& l) { return l.PushUpBreathData() != nullptr; });
    return figures;
}

Engine::Result<std::string> LevelsDoc::Render(std::string_view text) const
{
    auto figures = Figures();
    // Added here because Figures leaves the table out.
    figures["TABLE"] = Table();
    std::string out;
    std::size_t at = 0;
    // One pass from left to right, with `at` marking the end of what has been handled. Inserted
    // values are not searched again, so braces inside a level's title stay as they are.
    while (true) {
        std::size_t open = text.find("{{", at);
        if (open == std::string_view::npos) {
            out.append(text.substr(at));
            return out;
        }
        std::size_t close = text.find("}}", open);
        if (close == std::string_view::npos)
            return Engine::MakeError("template: unclosed placeholder at \"" + std::string(text.substr(open, 20)) + "\"");
        // The name is taken exactly as written between the braces, spaces included, so "{{ TABLE
        // }}" does not match TABLE.
        std::string name(text.substr(open + 2, close - open - 2));
        auto figure = figures.find(name);
        if (figure == figures.end())
            return Engine::MakeError("template: unknown placeholder {{" + name + "}}");
        out.append(text.substr(at, open - at));
        out.append(figure->second);
        at = close + 2;
    }
}

}
