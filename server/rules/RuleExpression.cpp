/*
 * Turns the text of a rule into a tree of RuleExpression nodes, or into an error that names a
 * column. Parse checks the length and starts a Parser, whose methods call each other from the
 * loosest binding (Ternary) to the tightest (Primary) and share one read position. Trees grow from
 * the leaves up: operands are attached first, then Finish measures the node. Variable and method
 * names are checked while parsing, but types are left to the evaluation.
 */
#include "server/rules/RuleExpression.h"

#include <re2/re2.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace Server::Rules {

namespace {

// The names that may be called. The type of the receiver is unknown while parsing, so snapshot and
// string methods stand together and the evaluator refuses a wrong pairing. A method added to the
// evaluator must be added here too, or no rule can call it.
constexpr std::string_view METHODS[] = { "exists", "val", "child", "parent", "hasChild", "hasChildren", "isNumber", "isString",
    "isBoolean", "getPriority", "contains", "beginsWith", "endsWith", "replace", "toLowerCase", "toUpperCase", "matches" };

bool IsIdentifierStart(char c)
{
    // "$" counts as a letter, so that a path variable such as $uid is read as one word.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}

bool IsIdentifierPart(char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

using Node = std::unique_ptr<RuleExpression>;

// What name holds depends on the kind: an operator, a variable, a member or method, or the decoded
// text of a string. Leaves keep their default height; nodes with operands still have to go through
// Finish.
Node MakeNode(RuleExpression::Kind kind, std::string name = {})
{
    auto node = std::make_unique<RuleExpression>();
    node->kind = kind;
    node->name = std::move(name);
    return node;
}

// A recursive-descent parser that reads its tokens straight from the text, so that a "/" is
// read as a regular expression where an operand is expected and as division elsewhere.
class Parser {
public:
    Parser(std::string_view text, const RuleExpression::Scope& scope)
        : text(text), scope(scope) { }

    Engine::Result<Node> Whole()
    {
        Node node = KELVARA_TRY(Ternary());
        SkipSpace();
        // Anything left after a complete expression is an error, as the ")" in "true)".
        if (position < text.size())
            return Fail("unexpected '" + std::string(1, text[position]) + "'");
        return node;
    }

private:
    // Columns count bytes from 1. The error points at the current position, so callers that have
    // already read a bad token move back to its start first.
    Engine::Error Fail(const std::string& reason) const
    {
        return Engine::MakeError("column " + std::to_string(std::min(position, text.size()) + 1) + ": " + reason);
    }

    void SkipSpace()
    {
        while (position < text.size() && (text[position] == ' ' || text[position] == '\t' || text[position] == '\n' || text[position] == '\r'))
            ++position;
    }

    // Consumes `token` when the text continues with it (and, for a word, no longer word).
    bool Accept(std::string_view token)
    {
        SkipSpace();
        // position never passes the end of the text, which substr() relies on: it throws for a
        // start beyond the end.
        if (text.substr(position, token.size()) != token)
            return false;
        size_t end = position + token.size();
        // Keeps a word from matching the front of a longer one. The token must not be empty,
        // because its last character is read.
        if (IsIdentifierPart(token.back()) && end < text.size() && IsIdentifierPart(text[end]))
            return false;
        position = end;
        return true;
    }

    // Like Accept, but not when a longer operator starts here ("=" of "==", "<" of "<=").
    bool AcceptOperator(std::string_view token, std::string_view unlessFollowedBy = {})
    {
        SkipSpace();
        if (text.substr(position, token.size()) != token)
            return false;
        size_t end = position + token.size();
        // unlessFollowedBy is a set of single characters; the empty default rules nothing out. On
        // refusal only the white space has been consumed.
        if (end < text.size() && unlessFollowedBy.find(text[end]) != std::string_view::npos)
            return false;
        position = end;
        return true;
    }

    Engine::Result<void> Expect(std::string_view token)
    {
        if (!Accept(token))
            return Fail("expected '" + std::string(token) + "'");
        return {};
    }

    // Counts the levels of recursion the parser is in. The destructor takes the level back on
    // every way out, the early returns of KELVARA_TRY included. Height cannot stand in for this:
    // parentheses make no node, so a long run of "(" would use up the stack without making the
    // tree any higher.
    struct Nesting {
        Parser& parser;
        explicit Nesting(Parser& parser)
            : parser(parser) { ++parser.depth; }
        ~Nesting() { --parser.depth; }
    };

    Engine::Result<Node> Ternary()
    {
        Nesting nesting(*this);
        // Ternary and Unary both count a level, so each pair of parentheses costs two: "((1))"
        // reaches a depth of 6.
        if (depth > RuleExpression::MAX_NESTING)
            return Fail("the expression is nested too deeply");
        Node condition = KELVARA_TRY(Or());
        // Without a "?" the condition is the whole expression and passes through unwrapped.
        if (!Accept("?"))
            return condition;
        Node yes = KELVARA_TRY(Ternary());
        KELVARA_TRY_VOID(Expect(":"));
        // Recursing here makes the operator group to the right: a ? b : c ? d : e is a ? b : (c ?
        // d : e).
        Node no = KELVARA_TRY(Ternary());
        Node node = MakeNode(RuleExpression::Kind::Ternary, "?:");
        node->operands.push_back(std::move(condition));
        node->operands.push_back(std::move(yes));
        node->operands.push_back(std::move(no));
        return Finish(std::move(node));
    }

    // Measures a node whose operands are in place: the evaluator and the destructor recurse
    // once a level, so the height is bounded.
    Engine::Result<Node> Finish(Node node)
    {
        // One more than the tallest operand. Chains are built by loops that leave depth unchanged,
        // yet a + b + c makes a tree two levels above its leaves, so this limit is what stops a
        // very long chain.
        for (const auto& operand : node->operands)
            node->height = std::max(node->height, operand->height + 1);
        if (node->height > RuleExpression::MAX_HEIGHT)
            return Fail("the expression has too many operations in a row");
        return node;
    }

    // Every binary operator is built here, so none of them escapes the height limit.
    Engine::Result<Node> Binary(std::string op, Node left, Node right)
    {
        Node node = MakeNode(RuleExpression::Kind::Binary, std::move(op));
        node->operands.push_back(std::move(left));
        node->operands.push_back(std::move(right));
        return Finish(std::move(node));
    }

    Engine::Result<Node> Or()
    {
        Node left = KELVARA_TRY(And());
        // Each round makes the tree so far the left operand of the new node, so equal operators
        // group to the left.
        while (AcceptOperator("||")) {
            Node right = KELVARA_TRY(And());
            left = KELVARA_TRY(Binary("||", std::move(left), std::move(right)));
        }
        return left;
    }

    // Called for each operand of Or, so it binds tighter: a || b && c is a || (b && c).
    Engine::Result<Node> And()
    {
        Node left = KELVARA_TRY(Equality());
        while (AcceptOperator("&&")) {
            Node right = KELVARA_TRY(Equality());
            left = KELVARA_TRY(Binary("&&", std::move(left), std::move(right)));
        }
        return left;
    }

    Engine::Result<Node> Equality()
    {
        Node left = KELVARA_TRY(Relational());
        for (;;) {
            std::string op;
            // The three-character forms are tried first, since "==" would take the front of "==="
            // and leave a stray "=". Both spellings give the same node, as the evaluator converts
            // no types.
            if (AcceptOperator("==="))
                op = "==";
            else if (AcceptOperator("!=="))
                op = "!=";
            else if (AcceptOperator("=="))
                op = "==";
            else if (AcceptOperator("!="))
                op = "!=";
            else
                return left;
            Node right = KELVARA_TRY(Relational());
            left = KELVARA_TRY(Binary(op, std::move(left), std::move(right)));
        }
    }

    Engine::Result<Node> Relational()
    {
        Node left = KELVARA_TRY(Additive());
        for (;;) {
            std::string op;
            // The two-character operators come before "<" and ">". A chain such as 1 < 2 < 3
            // parses as (1 < 2) < 3 and then fails in the evaluation, where a boolean has no
            // order.
            if (AcceptOperator("<="))
                op = "<=";
            else if (AcceptOperator(">="))
                op = ">=";
            else if (AcceptOperator("<", "="))
                op = "<";
            else if (AcceptOperator(">", "="))
                op = ">";
            else
                return left;
            Node right = KELVARA_TRY(Additive());
            left = KELVARA_TRY(Binary(op, std::move(left), std::move(right)));
        }
    }

    Engine::Result<Node> Additive()
    {
        Node left = KELVARA_TRY(Multiplicative());
        // Grouping to the left matters for "+", which also joins strings: 'a' + 1 + 2 is "a12",
        // but 1 + 2 + 'a' is "3a".
        for (;;) {
            std::string op;
            if (AcceptOperator("+"))
                op = "+";
            else if (AcceptOperator("-"))
                op = "-";
            else
                return left;
            Node right = KELVARA_TRY(Multiplicative());
            left = KELVARA_TRY(Binary(op, std::move(left), std::move(right)));
        }
    }

    Engine::Result<Node> Multiplicative()
    {
        Node left = KELVARA_TRY(Unary());
        // Groups to the left as well: 8 / 4 / 2 is (8 / 4) / 2, that is 1.
        for (;;) {
            std::string op;
            if (AcceptOperator("*"))
                op = "*";
            else if (AcceptOperator("/"))
                op = "/";
            else if (AcceptOperator("%"))
                op = "%";
            else
                return left;
            Node right = KELVARA_TRY(Unary());
            left = KELVARA_TRY(Binary(op, std::move(left), std::move(right)));
        }
    }

    Engine::Result<Node> Unary()
    {
        // Unary calls itself without passing through Ternary, so a run such as "!!!!" has to be
        // counted here.
        Nesting nesting(*this);
        if (depth > RuleExpression::MAX_NESTING)
            return Fail("the expression is nested too deeply");
        std::string op;
        // A "!" that begins "!=" is not taken as a negation; Primary then reports it as
        // unexpected.
        if (AcceptOperator("!", "="))
            op = "!";
        else if (AcceptOperator("-"))
            op = "-";
        else
            return Postfix();
        Node node = MakeNode(RuleExpression::Kind::Unary, op);
        // The operand is read with its members and calls first, so -a.length is -(a.length).
        // Number literals have no sign: -1 is this node over the literal 1.
        node->operands.push_back(KELVARA_TRY(Unary()));
        return Finish(std::move(node));
    }

    Engine::Result<Node> Postfix()
    {
        Node node = KELVARA_TRY(Primary());
        // Each round wraps the node so far as operand 0 of the next, so in root.child('a').val()
        // the val call is outermost and holds the child call.
        while (AcceptOperator(".")) {
            SkipSpace();
            std::string name = Identifier();
            if (name.empty())
                return Fail("expected a member name after '.'");
            // Without "(" it is a member. Member names are not checked here, because which ones
            // exist depends on the value.
            if (!Accept("(")) {
                Node member = MakeNode(RuleExpression::Kind::Member, name);
                member->operands.push_back(std::move(node));
                node = KELVARA_TRY(Finish(std::move(member)));
                continue;
            }
            if (std::find(std::begin(METHODS), std::end(METHODS), name) == std::end(METHODS))
                return Fail("unknown method '" + name + "'");
            Node call = MakeNode(RuleExpression::Kind::Call, name);
            call->operands.push_back(std::move(node));
            if (!Accept(")")) {
                // Arguments are full expressions and follow the receiver, from operand 1 on. A
                // trailing comma is an error, because an operand has to follow it.
                do
                    call->operands.push_back(KELVARA_TRY(Ternary()));
                while (Accept(","));
                KELVARA_TRY_VOID(Expect(")"));
            }
            node = KELVARA_TRY(Finish(std::move(call)));
        }
        return node;
    }

    // Gives an empty string, and consumes nothing, when no identifier starts here. It does not
    // skip white space; callers do that first.
    std::string Identifier()
    {
        size_t start = position;
        if (position < text.size() && IsIdentifierStart(text[position])) {
            while (position < text.size() && IsIdentifierPart(text[position]))
                ++position;
        }
        return std::string(text.substr(start, position - start));
    }

    Engine::Result<Node> Primary()
    {
        SkipSpace();
        if (position >= text.size())
            return Fail("the expression ends early");
        char c = text[position];
        if (c == '(') {
            ++position;
            // Parentheses leave no node behind; the grouping lives on in the shape of the tree.
            Node inner = KELVARA_TRY(Ternary());
            KELVARA_TRY_VOID(Expect(")"));
            return inner;
        }
        if (c == '[')
            return List();
        if (c == '\'' || c == '"')
            return String();
        if (c == '/')
            return Regex();
        // A leading "." begins a number only when a digit follows, as in ".5".
        if ((c >= '0' && c <= '9') || (c == '.' && position + 1 < text.size() && text[position + 1] >= '0' && text[position + 1] <= '9'))
            return Number();
        if (!IsIdentifierStart(c))
            return Fail("unexpected '" + std::string(1, c) + "'");
        size_t start = position;
        std::string name = Identifier();
        if (name == "true" || name == "false") {
            Node node = MakeNode(RuleExpression::Kind::Boolean, name);
            node->boolean = name == "true";
            return node;
        }
        if (name == "null")
            return MakeNode(RuleExpression::Kind::Null, name);
        // newData and query are known only where the scope offers them, and a "$" name only if the
        // scope lists it, spelled with its "$". A misplaced name is thus reported when the rule is
        // parsed, not when it is first evaluated.
        bool known = name == "data" || name == "root" || name == "auth" || name == "now"
            || (name == "newData" && scope.hasNewData) || (name == "query" && scope.hasQuery)
            || (name[0] == '$' && std::find(scope.variables.begin(), scope.variables.end(), name) != scope.variables.end());
        if (!known) {
            // Back to the start of the name, so that the column points at it.
            position = start;
            return Fail("unknown variable '" + name + "'");
        }
        return MakeNode(RuleExpression::Kind::Variable, name);
    }

    Engine::Result<Node> List()
    {
        ++position;
        Node node = MakeNode(RuleExpression::Kind::List, "[]");
        if (Accept("]"))
            return node;
        // Items may be any expression; that they are strings is checked in the evaluation.
        do
            node->operands.push_back(KELVARA_TRY(Ternary()));
        while (Accept(","));
        KELVARA_TRY_VOID(Expect("]"));
        return Finish(std::move(node));
    }

    Engine::Result<Node> String()
    {
        char quote = text[position++];
        std::string value;
        // Only the quote that opened the string closes it, so "it's" needs no escape.
        while (position < text.size() && text[position] != quote) {
            char c = text[position++];
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash as the last character leaves nothing to escape; the check after the loop
            // reports the string as not closed.
            if (position >= text.size())
                break;
            char escaped = text[position++];
            switch (escaped) {
            case 'n': value += '\n'; break;
            case 't': value += '\t'; break;
            case 'r': value += '\r'; break;
            case '0': value += '\0'; break;
            // Any other escaped character stands for itself, which covers quotes and the
            // backslash.
            default: value += escaped; break;
            }
        }
        if (position >= text.size())
            return Fail("the string is not closed");
        ++position;
        Node node = MakeNode(RuleExpression::Kind::String, std::move(value));
        return node;
    }

    Engine::Result<Node> Number()
    {
        size_t start = position;
        // Scans loosely and leaves the judgement to strtod. "1.2.3" is taken whole, strtod stops
        // at the second ".", and the leftover makes it an error; "1e" fails in the same way.
        while (position < text.size() && ((text[position] >= '0' && text[position] <= '9') || text[position] == '.'))
            ++position;
        if (position < text.size() && (text[position] == 'e' || text[position] == 'E')) {
            ++position;
            if (position < text.size() && (text[position] == '+' || text[position] == '-'))
                ++position;
            while (position < text.size() && text[position] >= '0' && text[position] <= '9')
                ++position;
        }
        // strtod needs a terminated string, which a view into the text does not give.
        std::string literal(text.substr(start, position - start));
        char* end = nullptr;
        double value = std::strtod(literal.c_str(), &end);
        if (end != literal.c_str() + literal.size()) {
            position = start;
            return Fail("'" + literal + "' is not a number");
        }
        Node node = MakeNode(RuleExpression::Kind::Number, literal);
        node->number = value;
        return node;
    }

    Engine::Result<Node> Regex()
    {
        size_t start = position++;
        std::string pattern;
        bool inClass = false;
        // A "/" inside a character class does not end the pattern, so /[/]/ gives "[/]".
        while (position < text.size() && (text[position] != '/' || inClass)) {
            char c = text[position++];
            pattern += c;
            // The character after a backslash is copied along with it, unseen by the tests for
            // "/", "[" and "]". The backslash stays, since RE2 reads "\/" as a plain "/".
            if (c == '\\' && position < text.size())
                pattern += text[position++];
            else if (c == '[')
                inClass = true;
            else if (c == ']')
                inClass = false;
        }
        if (position >= text.size()) {
            position = start;
            return Fail("the regular expression is not closed");
        }
        ++position;
        bool caseless = false;
        // Flags follow the closing "/" directly. Any letter, digit, "_" or "$" other than "i" is
        // an error.
        while (position < text.size() && IsIdentifierPart(text[position])) {
            if (text[position] != 'i')
                return Fail("unknown regular expression flag '" + std::string(1, text[position]) + "'");
            caseless = true;
            ++position;
        }
        // RE2 matches in time linear in the input and has no backtracking, so no pattern can
        // stall the server; its memory for one pattern is bounded too.
        RE2::Options options;
        // The error text goes into the parse result instead of the log.
        options.set_log_errors(false);
        options.set_case_sensitive(!caseless);
        options.set_max_mem(1 << 20);
        auto regex = std::make_shared<RE2>(pattern, options);
        // A bad pattern fails the parse, so Regex nodes hold a usable RE2 when they are evaluated.
        if (!regex->ok()) {
            position = start;
            return Fail("bad regular expression: " + regex->error());
        }
        Node node = MakeNode(RuleExpression::Kind::Regex, pattern);
        node->regex = std::move(regex);
        return node;
    }

    // The text and the scope are borrowed and must outlive the parser; the nodes copy what they
    // keep.
    std::string_view text;
    const RuleExpression::Scope& scope;
    // Byte offset of the next unread character, at most the length of the text.
    size_t position = 0;
    int depth = 0;
};

}

RuleExpression::~RuleExpression() = default;

// The length is checked before any parsing, and a text of exactly MAX_TEXT bytes is still
// accepted. The tree keeps no reference to the text or the scope.
Engine::Result<std::unique_ptr<RuleExpression>> RuleExpression::Parse(std::string_view text, const Scope& scope)
{
    if (text.size() > MAX_TEXT)
        return Engine::MakeError("column 1: the expression is longer than " + std::to_string(MAX_TEXT) + " bytes");
    return Parser(text, scope).Whole();
}

// Tells whether data, newData or root is named anywhere in the tree. It looks at the form and not
// at the outcome: false && data.exists() counts as reading data, while auth, now, query and the
// "$" variables do not.
bool RuleExpression::ReadsData() const
{
    if (kind == Kind::Variable && (name == "data" || name == "newData" || name == "root"))
        return true;
    return std::any_of(operands.begin(), operands.end(), [](const auto& operand) { return operand->ReadsData(); });
}

}
