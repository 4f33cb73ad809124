/*
 * Splits article text into plain parts and marks of the form [[name=value|shown]]. Walk does the
 * parsing for both public methods: Plain joins the text with what each mark shows, and Facts
 * collects the marks alone.
 */
#include "app/study/StudyMarkup.h"

namespace Model {

namespace {

constexpr std::string_view OPEN = "[[";
constexpr std::string_view CLOSE = "]]";

// Calls `plain` for the text between marks and `mark` for each mark, in order.
template<typename Plain, typename Mark>
void Walk(std::string_view text, Plain plain, Mark mark)
{
    std::size_t at = 0;
    while (at < text.size()) {
        auto open = text.find(OPEN, at);
        auto close = open == std::string_view::npos ? open : text.find(CLOSE, open + OPEN.size());
        // A mark that is never closed is no mark: the rest, its opening brackets included, is
        // passed on as plain text.
        if (close == std::string_view::npos) {
            plain(text.substr(at));
            return;
        }
        plain(text.substr(at, open - at));
        auto body = text.substr(open + OPEN.size(), close - open - OPEN.size());
        // In "Hold [[time=30|30 s]] now" the name is time, the value 30 and the shown text "30 s".
        // Without a bar the value is shown, so [[time=30]] shows 30, and [[time]] shows nothing.
        // The equals sign is sought before the bar only, so the shown text may contain one.
        auto bar = body.find('|');
        auto fact = body.substr(0, bar);
        auto equals = fact.find('=');
        StudyMarkup::Fact result;
        result.name = std::string(fact.substr(0, equals));
        result.value = equals == std::string_view::npos ? std::string() : std::string(fact.substr(equals + 1));
        result.shown = bar == std::string_view::npos ? result.value : std::string(body.substr(bar + 1));
        mark(result);
        at = close + CLOSE.size();
    }
}

}

std::string StudyMarkup::Plain(std::string_view text)
{
    std::string out;
    // Enough for the whole result, since what a mark shows is always a part of the mark itself.
    out.reserve(text.size());
    Walk(
        text, [&](std::string_view part) { out += part; }, [&](const Fact& fact) { out += fact.shown; });
    return out;
}

std::vector<StudyMarkup::Fact> StudyMarkup::Facts(std::string_view text)
{
    std::vector<Fact> facts;
    Walk(
        text, [](std::string_view) {}, [&](const Fact& fact) { facts.push_back(fact); });
    return facts;
}

}
