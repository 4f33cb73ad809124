#include "engine/render/TextLayout.h"

#include "engine/core/Utf8Cluster.h"
#include "engine/core/Utf8Sequence.h"

#include <algorithm>

namespace Engine {

namespace {

// How a character takes part in the order of a line: Neutral ones (spaces, punctuation) go with
// the run they are in; numbers after right-to-left text are placed with it but read left to right.
enum class Flow { Neutral,
    LeftToRight,
    RightToLeft,
    Number };

Flow FlowOf(char32_t c)
{
    if ((c >= U'0' && c <= U'9') || (c >= 0x660 && c <= 0x669) || (c >= 0x6F0 && c <= 0x6F9))
        return Flow::Number;
    if (c < 0x80)
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') ? Flow::LeftToRight : Flow::Neutral;
    if ((c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF))
        return Flow::RightToLeft;
    if ((c >= 0xA0 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF20) || (c >= 0x1F000 && c <= 0x1FAFF))
        return Flow::Neutral;
    return Flow::LeftToRight;
}

std::string_view ScriptOf(char32_t c)
{
    return (c >= 0x590 && c <= 0x5FF) || (c >= 0xFB1D && c <= 0xFB4F) ? "Hebr" : "Arab";
}

// A stretch of a piece drawn by one font in one direction.
struct Segment {
    std::size_t begin = 0;
    std::size_t end = 0;
    int face = 0;
    Flow flow = Flow::LeftToRight;
    std::string_view script;
};

// Spaces at the end of a right-to-left segment, which would be shaped to its left, or of numbers
// before more right-to-left text, go into a segment of their own that stays between its
// neighbours once the line is placed.
void SplitTrailingSpaces(std::string_view text, std::vector<Segment>& out)
{
    Segment& last = out.back();
    std::size_t end = last.end;
    while (end > last.begin && text[end - 1] == ' ')
        --end;
    if (end == last.end || end == last.begin)
        return;
    Segment spaces { end, last.end, last.face, Flow::Neutral, {} };
    last.end = end;
    out.push_back(spaces);
}

bool IsAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Splits `text` where the font or the direction changes. Text of ASCII characters alone is one
// segment of the first font, which has all of them.
void Split(TextLayout::Fonts& fonts, std::string_view text, FontStyle style, std::vector<Segment>& out)
{
    out.clear();
    if (text.empty())
        return;
    if (IsAscii(text)) {
        out.push_back({ 0, text.size(), 0, Flow::LeftToRight, {} });
        return;
    }
    bool joined = false;
    for (std::size_t at = 0; at < text.size();) {
        Utf8::Sequence sequence = Utf8::First(text.substr(at));
        char32_t c = sequence.length ? sequence.codePoint : U'\uFFFD';
        std::size_t next = at + std::max<std::size_t>(sequence.length, 1);
        // After a joiner the next character stays in the joined sequence's font.
        bool extends = !out.empty() && (joined || Utf8::ExtendsCluster(c));
        joined = c == 0x200D;
        if (extends) {
            out.back().end = next;
            at = next;
            continue;
        }
        int face = fonts.FaceOf(c, style);
        Flow flow = FlowOf(c);
        Segment* current = out.empty() ? nullptr : &out.back();
        bool starts = !current || current->face != face;
        if (!starts) {
            switch (flow) {
            case Flow::Neutral:
                break;
            case Flow::Number:
                starts = current->flow == Flow::RightToLeft;
                break;
            case Flow::LeftToRight:
                starts = current->flow == Flow::RightToLeft || current->flow == Flow::Number;
                break;
            case Flow::RightToLeft:
                // Spaces before right-to-left text stay between it and what precedes it.
                starts = current->flow != Flow::RightToLeft || current->script != ScriptOf(c);
                break;
            }
        }
        bool leavesRightToLeft = current && current->flow == Flow::RightToLeft && flow == Flow::LeftToRight;
        bool leavesNumber = current && current->flow == Flow::Number && flow == Flow::RightToLeft;
        if (starts && (leavesRightToLeft || leavesNumber)) {
            SplitTrailingSpaces(text, out);
            current = &out.back();
        }
        if (starts) {
            // Numbers keep a segment of their own only after right-to-left text; elsewhere they
            // read as the left-to-right text around them.
            Flow segmentFlow = flow;
            if (flow == Flow::Number && !(current && current->flow == Flow::RightToLeft))
                segmentFlow = Flow::LeftToRight;
            out.push_back({ at, next, face, segmentFlow, flow == Flow::RightToLeft ? ScriptOf(c) : std::string_view() });
        } else {
            // A segment that began with spaces or punctuation reads as the text that follows.
            if (current->flow == Flow::Neutral && flow != Flow::Neutral)
                current->flow = Flow::LeftToRight;
            current->end = next;
        }
        at = next;
    }
    if (out.back().flow == Flow::RightToLeft)
        SplitTrailingSpaces(text, out);
}

struct Piece {
    std::string text;
    FontStyle style;
};

// One item of the text: a word part, a run of one space, or a line break.
struct Item {
    enum class Kind { Word,
        Space,
        Break } kind;
    Piece piece;
};

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

class Breaker {
public:
    Breaker(TextLayout::Fonts& fonts, const TextLayout::Options& options, TextLayout& out)
        : fonts(fonts), options(options), out(out)
    {
        out.lines.emplace_back();
    }

    // The width of a piece of text: the sum of its runs in their fonts.
    int Measure(const std::string& text, FontStyle style)
    {
        if (text.empty())
            return 0;
        if (IsAscii(text)) {
            measured.text = text;
            measured.style = style;
            measured.face = 0;
            measured.rightToLeft = false;
            measured.script = {};
            return fonts.Measure(measured);
        }
        std::vector<Segment> parts;
        Split(fonts, text, style, parts);
        int width = 0;
        for (const Segment& part : parts)
            width += fonts.Measure(RunOf(text, style, part));
        return width;
    }

    void Place(const std::vector<Item>& items)
    {
        std::size_t i = 0;
        while (i < items.size()) {
            const Item& item = items[i];
            if (item.kind == Item::Kind::Break) {
                NewLine();
                ++i;
                continue;
            }
            if (item.kind == Item::Kind::Space) {
                // A wrapped line does not start with the space that broke it.
                if (!(wrapped && pieces.empty()))
                    Append(item.piece, Measure(item.piece.text, item.piece.style));
                ++i;
                continue;
            }
            std::vector<Piece> word;
            while (i < items.size() && items[i].kind == Item::Kind::Word)
                word.push_back(items[i++].piece);
            PlaceWord(word);
        }
        Finish();
    }

private:
    void Append(const Piece& piece, int width)
    {
        if (!pieces.empty() && pieces.back().style == piece.style)
            pieces.back().text += piece.text;
        else
            pieces.push_back(piece);
        x += width;
    }

    void PlaceWord(const std::vector<Piece>& word)
    {
        int width = 0;
        for (auto& piece : word)
            width += Measure(piece.text, piece.style);
        bool wraps = options.wrapWidth > 0;
        if (wraps && x > 0 && x + width > options.wrapWidth) {
            TrimTrailingSpaces();
            NewLine();
            wrapped = true;
        }
        if (!wraps || x + width <= options.wrapWidth) {
            for (auto& piece : word)
                Append(piece, Measure(piece.text, piece.style));
            return;
        }
        // Longer than a whole line: break between characters.
        for (auto& piece : word) {
            std::size_t start = 0;
            while (start < piece.text.size()) {
                std::size_t end = start + 1;
                while (end < piece.text.size() && IsContinuation(static_cast<unsigned char>(piece.text[end])))
                    ++end;
                Piece character { piece.text.substr(start, end - start), piece.style };
                int characterWidth = Measure(character.text, character.style);
                if (x > 0 && x + characterWidth > options.wrapWidth) {
                    NewLine();
                    wrapped = true;
                }
                Append(character, characterWidth);
                start = end;
            }
        }
    }

    void TrimTrailingSpaces()
    {
        while (!pieces.empty()) {
            auto& text = pieces.back().text;
            while (!text.empty() && text.back() == ' ')
                text.pop_back();
            if (!text.empty())
                break;
            pieces.pop_back();
        }
    }

    void NewLine()
    {
        Finish();
        out.lines.emplace_back();
        wrapped = false;
    }

    static TextLayout::Run RunOf(const std::string& text, FontStyle style, const Segment& part)
    {
        return { text.substr(part.begin, part.end - part.begin), style, 0, 0, part.face, part.flow == Flow::RightToLeft, part.script };
    }

    // Measures the runs of the line being built and stores them in the order they are seen.
    void Finish()
    {
        TextLayout::Line& line = out.lines.back();
        std::vector<Segment> parts;
        std::vector<bool> reversible;
        for (auto& piece : pieces) {
            Split(fonts, piece.text, piece.style, parts);
            for (const Segment& part : parts) {
                line.runs.push_back(RunOf(piece.text, piece.style, part));
                line.runs.back().width = fonts.Measure(line.runs.back());
                // Numbers that follow right-to-left text are placed with it.
                bool afterRightToLeft = !reversible.empty() && reversible.back();
                reversible.push_back(part.flow == Flow::RightToLeft || (part.flow == Flow::Number && afterRightToLeft));
            }
        }
        // Spaces between two runs placed in reverse are placed with them.
        for (std::size_t i = 1; i + 1 < line.runs.size(); ++i) {
            if (!reversible[i] && reversible[i - 1] && reversible[i + 1] && line.runs[i].text.find_first_not_of(' ') == std::string::npos)
                reversible[i] = true;
        }
        for (std::size_t i = 0; i < line.runs.size();) {
            std::size_t end = i;
            while (end < line.runs.size() && reversible[end])
                ++end;
            std::reverse(line.runs.begin() + std::ptrdiff_t(i), line.runs.begin() + std::ptrdiff_t(end));
            i = std::max(end, i + 1);
        }
        int position = 0;
        for (auto& run : line.runs) {
            run.x = position;
            position += run.width;
        }
        line.width = position;
        // Trailing spaces do not count for alignment; a right-to-left run's are on its left.
        if (!line.runs.empty() && !line.runs.back().rightToLeft) {
            auto& lastRun = line.runs.back();
            std::string trimmed = lastRun.text;
            while (!trimmed.empty() && trimmed.back() == ' ')
                trimmed.pop_back();
            if (trimmed.size() != lastRun.text.size()) {
                TextLayout::Run shown = lastRun;
                shown.text = trimmed;
                line.width = lastRun.x + (trimmed.empty() ? 0 : fonts.Measure(shown));
            }
        }
        pieces.clear();
        x = 0;
    }

    TextLayout::Fonts& fonts;
    const TextLayout::Options& options;
    TextLayout::Run measured;
    TextLayout& out;
    std::vector<Piece> pieces;
    int x = 0;
    bool wrapped = false;
};

std::vector<Item> Tokenize(std::string_view text, const TextLayout::Options& options)
{
    std::vector<Item> items;
    bool bold = options.bold, italic = false;
    auto style = [&] { return StyleOf(bold, italic); };
    auto addCharacter = [&](char c) {
        if (!items.empty() && items.back().kind == Item::Kind::Word && items.back().piece.style == style())
            items.back().piece.text += c;
        else
            items.push_back({ Item::Kind::Word, { std::string(1, c), style() } });
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (options.rich && c == '<') {
            std::string_view rest = text.substr(i);
            struct Tag {
                std::string_view name;
                int action;
            };
            static constexpr Tag tags[] = { { "<b>", 0 }, { "</b>", 1 }, { "<i>", 2 }, { "</i>", 3 }, { "<br>", 4 } };
            bool matched = false;
            for (auto& tag : tags) {
                if (!rest.starts_with(tag.name))
                    continue;
                matched = true;
                i += tag.name.size() - 1;
                if (tag.action == 0 || tag.action == 1)
                    bold = tag.action == 0 || options.bold;
                else if (tag.action == 2 || tag.action == 3)
                    italic = tag.action == 2;
                else
                    items.push_back({ Item::Kind::Break, {} });
                break;
            }
            if (matched)
                continue;
        }
        if (c == '\n') {
            items.push_back({ Item::Kind::Break, {} });
        } else if (c == ' ' || c == '\t') {
            items.push_back({ Item::Kind::Space, { " ", style() } });
        } else if (c != '\r') {
            addCharacter(c);
        }
    }
    return items;
}

}

TextLayout TextLayout::Build(Fonts& fonts, int lineSkip, int lineHeight, std::string_view text, const Options& options)
{
    TextLayout layout;
    layout.lineSkip = lineSkip;
    layout.lineHeight = lineHeight;
    Breaker breaker(fonts, options, layout);
    breaker.Place(Tokenize(text, options));
    return layout;
}

int TextLayout::Width() const
{
    int width = 0;
    for (auto& line : lines)
        width = std::max(width, line.width);
    return width;
}

int TextLayout::Height() const
{
    return lines.empty() ? 0 : lineSkip * (int(lines.size()) - 1) + lineHeight;
}

bool TextLayout::Empty() const
{
    return std::all_of(lines.begin(), lines.end(), [](const Line& line) { return line.runs.empty(); });
}

}
