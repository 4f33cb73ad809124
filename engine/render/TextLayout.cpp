#include "engine/render/TextLayout.h"

#include <algorithm>

namespace Engine {

namespace {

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
    Breaker(const TextLayout::Measurer& measure, const TextLayout::Options& options, TextLayout& out)
        : measure(measure), options(options), out(out)
    {
        out.lines.emplace_back();
    }

    int Measure(const std::string& text, FontStyle style) { return text.empty() ? 0 : measure(text, style); }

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

    // Measures the runs of the line being built and stores them.
    void Finish()
    {
        TextLayout::Line& line = out.lines.back();
        int position = 0;
        for (auto& piece : pieces) {
            int width = Measure(piece.text, piece.style);
            line.runs.push_back({ piece.text, piece.style, position, width });
            position += width;
        }
        line.width = position;
        // Trailing spaces do not count for alignment.
        if (!line.runs.empty()) {
            auto& lastRun = line.runs.back();
            std::string trimmed = lastRun.text;
            while (!trimmed.empty() && trimmed.back() == ' ')
                trimmed.pop_back();
            if (trimmed.size() != lastRun.text.size())
                line.width = lastRun.x + Measure(trimmed, lastRun.style);
        }
        pieces.clear();
        x = 0;
    }

    const TextLayout::Measurer& measure;
    const TextLayout::Options& options;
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

TextLayout TextLayout::Build(const Measurer& measure, int lineSkip, int lineHeight, std::string_view text, const Options& options)
{
    TextLayout layout;
    layout.lineSkip = lineSkip;
    layout.lineHeight = lineHeight;
    Breaker breaker(measure, options, layout);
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
