/*
 * Converts a pattern set to JSON text and back. Encode writes the header entries and one object
 * per pattern, with lengths in seconds although they are held as counts of half seconds. Decode
 * goes from the outside in: size, syntax, header, then each pattern, first for its shape with
 * ReadPattern and then for its values with PatternRules::Check. It returns at the first error, and
 * the set is handed out only at the end, so a caller never sees part of a file.
 */
#include "app/own/PatternFile.h"

#include "app/own/PatternRules.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <span>

namespace Own {

namespace {

using Json = nlohmann::ordered_json;

// Indexed by phase number, in the same order as BreathPattern::halves, for both writing and
// reading. A changed order would put the values of existing files into other phases.
constexpr const char* PHASES[] = { "inhale", "holdIn", "exhale", "holdOut" };

// Turns seconds into half seconds: 5.5 becomes 11, while 5.25 becomes 10.5 and is refused by the
// floor test. The limit of 1000 is a coarse one that keeps the conversion to int in range; the
// limits for each phase follow in Decode.
Engine::Result<int> ReadHalves(const Json& entry, const char* key)
{
    auto found = entry.find(key);
    if (found == entry.end() || !found->is_number())
        return Engine::MakeError(std::string(key) + ": missing or not a number");
    double seconds = found->get<double>();
    double halves = seconds * 2;
    if (!std::isfinite(halves) || halves < 0 || halves > 1000 || halves != std::floor(halves))
        return Engine::MakeError(std::string(key) + ": not a whole number of half seconds in range");
    return static_cast<int>(halves);
}

Engine::Result<int> ReadCount(const Json& value, const char* key)
{
    // The type of the JSON number counts, not just its value, so 10 is accepted and 10.0 is not.
    if (!value.is_number_integer())
        return Engine::MakeError(std::string(key) + ": not a whole number");
    // Read as long long and checked before narrowing, so a number too wide for int is refused
    // rather than cut to some other value.
    auto count = value.get<long long>();
    if (count < 0 || count > 100000)
        return Engine::MakeError(std::string(key) + ": out of range");
    return static_cast<int>(count);
}

Engine::Result<BreathPattern> ReadPattern(const Json& entry)
{
    if (!entry.is_object())
        return Engine::MakeError("not an object");
    BreathPattern pattern;
    auto name = entry.find("name");
    if (name == entry.end() || !name->is_string())
        return Engine::MakeError("name: missing or not a text");
    pattern.name = name->get<std::string>();
    for (std::size_t phase = 0; phase < 4; ++phase)
        pattern.halves[phase] = KELVARA_TRY(ReadHalves(entry, PHASES[phase]));
    auto repetitions = entry.find("repetitions");
    auto minutes = entry.find("minutes");
    // Both sides say "missing", so they are equal when both keys are absent and also when both are
    // present. Exactly one key gets past this line.
    if ((repetitions == entry.end()) == (minutes == entry.end()))
        return Engine::MakeError("needs one of repetitions and minutes");
    if (repetitions != entry.end()) {
        pattern.unit = LengthUnit::Repetitions;
        pattern.length = KELVARA_TRY(ReadCount(*repetitions, "repetitions"));
    } else {
        pattern.unit = LengthUnit::Minutes;
        pattern.length = KELVARA_TRY(ReadCount(*minutes, "minutes"));
    }
    return pattern;
}

}

std::string PatternFile::Encode(const PatternSet& set)
{
    Json patterns = Json::array();
    for (const auto& pattern : set.patterns) {
        // The JSON library makes an object from a braced list whose items are all pairs starting
        // with a string, hence the double braces even for one entry.
        Json entry = { { "name", pattern.name } };
        for (std::size_t phase = 0; phase < 4; ++phase) {
            int halves = pattern.halves[phase];
            // Whole seconds are written as integers and the rest as fractions: 8 halves give 4 and
            // 11 halves give 5.5.
            if (halves % 2)
                entry[PHASES[phase]] = halves / 2.0;
            else
                entry[PHASES[phase]] = halves / 2;
        }
        entry[pattern.unit == LengthUnit::Minutes ? "minutes" : "repetitions"] = pattern.length;
        patterns.push_back(std::move(entry));
    }
    Json document = { { "format", FORMAT }, { "version", VERSION }, { "chosen", set.chosen }, { "patterns", std::move(patterns) } };
    // Replaces what JSON cannot hold: a name is checked to be UTF-8 before it is kept.
    return document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

Engine::Result<PatternSet> PatternFile::Decode(std::string_view text)
{
    if (text.size() > MAX_SIZE)
        return Engine::MakeError("larger than " + std::to_string(MAX_SIZE) + " bytes");
    // No callback and no exceptions: a syntax error gives a discarded value, which the next line
    // tests.
    Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded())
        return Engine::MakeError("not JSON");
    if (!document.is_object())
        return Engine::MakeError("not a JSON object");
    auto format = document.find("format");
    if (format == document.end() || !format->is_string() || format->get<std::string>() != FORMAT)
        return Engine::MakeError("format: not \"kelvara-patterns\"");
    auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer() || version->get<long long>() != VERSION)
        return Engine::MakeError("version: not " + std::to_string(VERSION) + " (the file may come from a newer Kelvara)");
    auto patterns = document.find("patterns");
    if (patterns == document.end() || !patterns->is_array())
        return Engine::MakeError("patterns: missing or not a list");
    // Tested before the loop, so a list that is too long is refused without reading its entries.
    if (patterns->size() > PatternRules::MAX_PATTERNS)
        return Engine::MakeError("patterns: more than " + std::to_string(PatternRules::MAX_PATTERNS));

    PatternSet set;
    for (std::size_t i = 0; i < patterns->size(); ++i) {
        std::string where = "patterns[" + std::to_string(i) + "]";
        // The index and the key join into one path, so a bad inhale in the third pattern is
        // reported as "patterns[2].inhale: ...".
        auto pattern = ReadPattern((*patterns)[i]);
        if (!pattern)
            return Engine::MakeError(where + "." + pattern.GetError().message);
        // Compares the name with the patterns accepted so far, so of two equal names the second
        // one is reported.
        if (auto problem = PatternRules::Check(*pattern, std::span(set.patterns)))
            return Engine::MakeError(where + ": " + PatternRules::Describe(*problem));
        set.patterns.push_back(std::move(*pattern));
    }
    auto chosen = document.find("chosen");
    if (chosen != document.end()) {
        // The index must be below the number of patterns, but an empty list counts as 1 here so
        // that a chosen of 0, which Encode writes for an empty set, can be read back. Without the
        // entry, chosen stays 0.
        if (!chosen->is_number_unsigned() || chosen->get<std::size_t>() >= std::max<std::size_t>(set.patterns.size(), 1))
            return Engine::MakeError("chosen: not the index of a pattern");
        set.chosen = chosen->get<std::size_t>();
    }
    return set;
}

}
