#pragma once

#include "engine/core/Result.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

namespace Server::Rules {

// One parsed rule expression of the hosted database's rules language: a JavaScript-like
// expression over the variables data, newData, root, auth, now, query and the path's $variables,
// with snapshot methods, string members, regular expression literals and the operators
// ! - * / % + < > <= >= == === != !== && || ?:. The language has no loops and no functions
// of its own, so one evaluation does work proportional to the expression's size.
class RuleExpression {
public:
    enum class Kind { Null,
        Boolean,
        Number,
        String,
        Regex,
        List,
        Variable,
        Unary,
        Binary,
        Ternary,
        Member,
        Call };

    // Where the text of an expression is read from, so that a failure names its column.
    struct Scope {
        // The $variables of the enclosing path patterns ("$name").
        std::vector<std::string> variables;
        // newData exists only for .write and .validate.
        bool hasNewData = true;
        // query exists only for .read.
        bool hasQuery = false;
    };

    // Longest expression text accepted, and deepest nesting of operators and parentheses; both
    // keep the recursive parser and evaluator within a small stack.
    static constexpr size_t MAX_TEXT = 64 * 1024;
    static constexpr int MAX_NESTING = 64;
    // Deepest tree of operations ("a && b && ..." grows one level an operator).
    static constexpr int MAX_HEIGHT = 256;

    // Parses `text`; a failure says "column N: reason", counting from 1.
    static Engine::Result<std::unique_ptr<RuleExpression>> Parse(std::string_view text, const Scope& scope);
    ~RuleExpression();

    Kind kind = Kind::Null;
    // The operator ("&&", "!"), the variable's or member's name, or a literal's text.
    std::string name;
    bool boolean = false;
    double number = 0;
    std::shared_ptr<const re2::RE2> regex;
    std::vector<std::unique_ptr<RuleExpression>> operands;
    // Levels of operations at and below this one, 1 for a literal or variable.
    int height = 1;

    // True when evaluating the expression may read stored data (data, newData or root).
    bool ReadsData() const;
};

}
