#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Model {

// The small markup an article uses for the numbers it quotes about its own level, so that a
// check can hold them against the level data: "[[exhale=12|twelve seconds]]" reads as "twelve
// seconds", "[[exhale=12]]" as "12". The reader shows the plain text.
class StudyMarkup {
public:
    // One marked number: what it is ("inhale", "holdIn", "exhale", "holdOut", "repetitions",
    // "minutes", "controlPause", "band", "bandWidth") and the value written after '='.
    struct Fact {
        std::string name;
        std::string value;
        std::string shown;
    };

    // The text with every mark replaced by what it shows. An unclosed "[[" stays as written.
    static std::string Plain(std::string_view text);
    // The marks of the text, in order.
    static std::vector<Fact> Facts(std::string_view text);
};

}
