/*
 * Reads JSON with comments into a tree of RulesDocument values in one pass by recursive descent.
 * Parse hands the text to a Reader, whose methods share one cursor: Value looks at the next
 * character and passes on to Object, Array or String, and the first two call Value again for what
 * they contain. The first error stops the reading and is reported at the cursor. Position turns a
 * byte offset into a line and column, for the reader's messages and for callers that hold a
 * value's offset.
 */
#include "server/rules/RulesDocument.h"

namespace Server::Rules {

namespace {

// Object, Array and String are entered with the cursor on their opening character and leave it
// just past the closing one. Callers skip the space around values themselves.
class Reader {
public:
    explicit Reader(std::string_view text)
        : text(text) { }

    Engine::Result<RulesDocument> Whole()
    {
        RulesDocument document = KELVARA_TRY(Value(0));
        KELVARA_TRY_VOID(SkipSpace());
        if (position < text.size())
            return Fail("unexpected text after the rules");
        return document;
    }

private:
    // Reports the cursor's place, so code that finds a fault behind the cursor moves it back
    // before calling this.
    Engine::Error Fail(const std::string& reason) const
    {
        return Engine::MakeError(RulesDocument::Position(text, position) + ": " + reason);
    }

    // Loops because spaces and comments may follow one another in any order.
    Engine::Result<void> SkipSpace()
    {
        while (position < text.size()) {
            char c = text[position];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++position;
            } else if (text.substr(position, 2) == "//") {
                // Stops on the newline, which the next turn skips as space; a comment on the last
                // line may end with the text instead.
                size_t end = text.find('\n', position);
                position = end == std::string_view::npos ? text.size() : end;
            } else if (text.substr(position, 2) == "/*") {
                size_t end = text.find("*/", position + 2);
                if (end == std::string_view::npos)
                    return Fail("the comment is not closed");
                position = end + 2;
            } else {
                break;
            }
        }
        return {};
    }

    Engine::Result<RulesDocument> Value(size_t depth)
    {
        KELVARA_TRY_VOID(SkipSpace());
        // The outermost value has depth 0, so depth 64 is still read and 65 fails. This bounds the
        // recursion through Object and Array.
        if (depth > RulesDocument::MAX_NESTING)
            return Fail("the rules are nested too deeply");
        if (position >= text.size())
            return Fail("the rules end early");
        RulesDocument value;
        // Taken after the space is skipped, so messages point at the value and not at the comment
        // before it.
        value.offset = position;
        char c = text[position];
        if (c == '{')
            return Object(std::move(value), depth);
        if (c == '[')
            return Array(std::move(value), depth);
        if (c == '"') {
            value.kind = RulesDocument::Kind::String;
            value.text = KELVARA_TRY(String());
            return value;
        }
        struct Literal {
            std::string_view word;
            RulesDocument::Kind kind;
            bool flag;
        };
        for (const Literal& literal : { Literal { "true", RulesDocument::Kind::Boolean, true }, Literal { "false", RulesDocument::Kind::Boolean, false },
                 Literal { "null", RulesDocument::Kind::Null, false } }) {
            // Near the end of the text substr returns fewer characters, which compare unequal, so
            // nothing is read past the end.
            if (text.substr(position, literal.word.size()) == literal.word) {
                position += literal.word.size();
                value.kind = literal.kind;
                value.boolean = literal.flag;
                return value;
            }
        }
        // Takes the run of characters that numbers are made of and keeps it as text, without
        // converting it.
        if (c == '-' || (c >= '0' && c <= '9')) {
            size_t start = position++;
            while (position < text.size() && std::string_view("0123456789.eE+-").find(text[position]) != std::string_view::npos)
                ++position;
            value.kind = RulesDocument::Kind::Number;
            value.text = std::string(text.substr(start, position - start));
            return value;
        }
        return Fail(std::string("unexpected '") + c + "'");
    }

    Engine::Result<RulesDocument> Object(RulesDocument value, size_t depth)
    {
        value.kind = RulesDocument::Kind::Object;
        ++position;
        KELVARA_TRY_VOID(SkipSpace());
        // The empty object is handled ahead of the loop, where each turn demands a key. For that
        // reason {"a":1,} fails at the closing brace.
        if (position < text.size() && text[position] == '}') {
            ++position;
            return value;
        }
        for (;;) {
            KELVARA_TRY_VOID(SkipSpace());
            if (position >= text.size() || text[position] != '"')
                return Fail("expected a key in quotes");
            size_t keyOffset = position;
            std::string key = KELVARA_TRY(String());
            for (const auto& existing : value.keys) {
                if (existing == key) {
                    // Goes back to the opening quote of the repeated key, as the cursor already
                    // stands behind it.
                    position = keyOffset;
                    return Fail("the key \"" + key + "\" appears twice");
                }
            }
            KELVARA_TRY_VOID(SkipSpace());
            if (position >= text.size() || text[position] != ':')
                return Fail("expected ':'");
            ++position;
            RulesDocument member = KELVARA_TRY(Value(depth + 1));
            // Key and value are added together once the value has been read, which keeps keys[i]
            // and items[i] a pair.
            value.keys.push_back(std::move(key));
            value.items.push_back(std::move(member));
            KELVARA_TRY_VOID(SkipSpace());
            if (position < text.size() && text[position] == ',') {
                ++position;
                continue;
            }
            if (position < text.size() && text[position] == '}') {
                ++position;
                return value;
            }
            return Fail("expected ',' or '}'");
        }
    }

    Engine::Result<RulesDocument> Array(RulesDocument value, size_t depth)
    {
        value.kind = RulesDocument::Kind::Array;
        ++position;
        KELVARA_TRY_VOID(SkipSpace());
        if (position < text.size() && text[position] == ']') {
            ++position;
            return value;
        }
        for (;;) {
            // After a comma another value must follow, so [1,] fails in Value with an unexpected
            // ']'.
            value.items.push_back(KELVARA_TRY(Value(depth + 1)));
            KELVARA_TRY_VOID(SkipSpace());
            if (position < text.size() && text[position] == ',') {
                ++position;
                continue;
            }
            if (position < text.size() && text[position] == ']') {
                ++position;
                return value;
            }
            return Fail("expected ',' or ']'");
        }
    }

    // Writes a code point as one to four bytes, the leading byte telling how many. 0xE9 takes the
    // second branch and gives 0xC3 0xA9.
    static void AppendUtf8(std::string& out, uint32_t code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // Reads four hex digits from the cursor, each shifting the earlier ones up by four bits:
    // "00e9" gives 0xE9. The length is checked first, so the loop stays inside the text.
    Engine::Result<uint32_t> Hex4()
    {
        if (position + 4 > text.size())
            return Fail("bad \\u escape");
        uint32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text[position++];
            code <<= 4;
            if (c >= '0' && c <= '9')
                code |= uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                code |= uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                code |= uint32_t(c - 'A' + 10);
            else
                return Fail("bad \\u escape");
        }
        return code;
    }

    // Returns the string with its escapes decoded; other bytes, those of UTF-8 sequences included,
    // are copied as they are.
    Engine::Result<std::string> String()
    {
        ++position;
        std::string value;
        while (position < text.size() && text[position] != '"') {
            char c = text[position++];
            // Where char is signed, bytes from 0x80 up are negative; without the cast they would
            // count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                --position;
                return Fail("a control character inside a string");
            }
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash that ends the text leaves the loop and is reported below as a string
            // that is not closed.
            if (position >= text.size())
                break;
            char escaped = text[position++];
            switch (escaped) {
            case '"': value += '"'; break;
            case '\\': value += '\\'; break;
            case '/': value += '/'; break;
            case 'b': value += '\b'; break;
            case 'f': value += '\f'; break;
            case 'n': value += '\n'; break;
            case 'r': value += '\r'; break;
            case 't': value += '\t'; break;
            case 'u': {
                uint32_t code = KELVARA_TRY(Hex4());
                if (code >= 0xD800 && code < 0xDC00 && text.substr(position, 2) == "\\u") {
                    position += 2;
                    uint32_t low = KELVARA_TRY(Hex4());
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Fail("bad surrogate pair");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xD800 && code <= 0xDFFF) {
                    return Fail("bad surrogate pair");
                }
                AppendUtf8(value, code);
                break;
            }
            default:
                --position;
                return Fail(std::string("unknown escape \\") + escaped);
            }
        }
        // The loop ends either on the closing quote or at the end of the text, and only the second
        // is an error.
        if (position >= text.size())
            return Fail("the string is not closed");
        ++position;
        return value;
    }

    std::string_view text;
    size_t position = 0;
};

}

Engine::Result<RulesDocument> RulesDocument::Parse(std::string_view text)
{
    return Reader(text).Whole();
}

// Counts from the start of the text on each call; an offset past the end gives the position of the
// end.
std::string RulesDocument::Position(std::string_view text, size_t offset)
{
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // UTF-8 continuation bytes are not counted, so columns are characters: after a leading
            // "é", which takes two bytes, offset 2 is column 2.
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

}
