/*
 * Writes a pattern as one line of text separated by semicolons and reads such a line back. Format
 * escapes the name so that it cannot hold a separator, and Parse relies on this by splitting first
 * and unescaping afterwards. Parse tests the prefix, the version and the number of fields before
 * it looks at values, and finally applies the same PatternRules::Check that pattern files go
 * through.
 */
#include "app/own/PatternLine.h"

#include <charconv>
#include <vector>

namespace Own {

namespace {

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view SPACE = " \t\r\n";
    auto first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(SPACE) - first + 1);
}

// Empty parts are kept, so "a;;b" gives three parts and an empty text gives one; the result
// therefore has a first element in every case. The parts are views into the text and are valid
// only as long as it is.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return parts;
        start = end + 1;
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}

std::string PatternLine::EscapeName(std::string_view name)
{
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string text;
    for (char c : name) {
        // char may be signed, so without the cast the bytes of non-ASCII letters could be
        // negative, pass for control characters and index HEX below zero.
        auto byte = static_cast<unsigned char>(c);
        // "%" has to be escaped along with ";", or a name holding "%3B" as plain text would come
        // back with a semicolon.
        if (c == '%' || c == ';' || byte < 0x20 || byte == 0x7f) {
            text += '%';
            text += HEX[byte >> 4];
            text += HEX[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

// Appends to name, so the caller passes an empty string. On failure name holds what was decoded up
// to the bad escape.
bool PatternLine::UnescapeName(std::string_view text, std::string& name)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            name += text[i];
            continue;
        }
        // An escape needs two more characters after the "%", so a text ending in "%" or "%4" is
        // refused here before they are read.
        if (i + 2 >= text.size())
            return false;
        int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        // For "%3B" this is 3 * 16 + 11 = 59, the code of ";".
        name += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

std::string PatternLine::Format(const BreathPattern& pattern)
{
    std::string line(PREFIX);
    line += "v1;name=" + EscapeName(pattern.name);
    for (int halves : pattern.halves)
        line += ";" + PatternRules::FormatHalves(halves);
    line += pattern.unit == LengthUnit::Minutes ? ";m=" : ";r=";
    line += std::to_string(pattern.length);
    return line;
}

std::variant<BreathPattern, PatternProblem> PatternLine::Parse(std::string_view line)
{
    line = Trim(line);
    if (line.size() > MAX_LENGTH || !line.starts_with(PREFIX))
        return PatternProblem::NotALine;
    auto fields = Split(line.substr(PREFIX.size()), ';');
    // The version comes before the field count, so a line of another version is reported as such
    // even if it has a different number of fields.
    if (fields[0] != "v1")
        return PatternProblem::LineVersion;
    // Seven fields: the version, the name, four phases and the length. The fixed indexes below
    // depend on this test.
    if (fields.size() != 7 || !fields[1].starts_with("name="))
        return PatternProblem::LineFields;

    BreathPattern pattern;
    std::string name;
    if (!UnescapeName(fields[1].substr(5), name))
        return PatternProblem::LineFields;
    // Trimmed after unescaping, so spaces written as %20 at either end go as well.
    pattern.name = PatternRules::TrimName(name);
    for (std::size_t phase = 0; phase < 4; ++phase) {
        PatternProblem problem = PatternProblem::NotANumber;
        auto halves = PatternRules::ParseHalves(fields[2 + phase], &problem);
        if (!halves)
            return problem;
        pattern.halves[phase] = *halves;
    }
    std::string_view length = fields[6];
    if (length.starts_with("r="))
        pattern.unit = LengthUnit::Repetitions;
    else if (length.starts_with("m="))
        pattern.unit = LengthUnit::Minutes;
    else
        return PatternProblem::LineFields;
    length.remove_prefix(2);
    auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), pattern.length);
    // Covers "r=" with nothing after it, trailing characters and numbers too big for int; each is
    // reported as out of range for the unit found above.
    if (length.empty() || error != std::errc() || end != length.data() + length.size())
        return pattern.unit == LengthUnit::Minutes ? PatternProblem::MinutesRange : PatternProblem::RepetitionsRange;
    // Unescaping can bring back control characters, such as a line break from %0A; the name check
    // in here refuses them.
    if (auto problem = PatternRules::Check(pattern, {}))
        return *problem;
    return pattern;
}

}
