#pragma once

#include "engine/core/Result.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Model {
class TrainingData;
}

namespace Levels {

// The level ladder's documentation: a table of the levels as the application loads them and the
// figures the design text quotes, filled into a Markdown template.
class LevelsDoc {
public:
    // `levels` in catalogue order; `grants` the points a new profile receives before its first
    // training, in the order given (they count toward the first level).
    LevelsDoc(std::vector<const Model::TrainingData*> levels, std::vector<int> grants);

    // The template with every {{NAME}} placeholder replaced (see Figures; {{TABLE}} is the table).
    // An unknown or unclosed placeholder is an error naming it.
    Engine::Result<std::string> Render(std::string_view text) const;

    // One Markdown row per level, under a header.
    std::string Table() const;
    // The values of the placeholders other than TABLE.
    std::map<std::string, std::string> Figures() const;

    // Trainings rated Normal that reach the level at `index` from an empty bar (from the grants
    // for the first level); -1 when a Normal rating earns nothing.
    int TrainingsAtNormal(std::size_t index) const;

private:
    std::vector<const Model::TrainingData*> levels;
    std::vector<int> grants;
    int granted = 0;
};

}
