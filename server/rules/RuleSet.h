#pragma once

#include "engine/core/Result.h"
#include "server/rules/RuleExpression.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Server::Rules {

// The rules of one location pattern and the patterns below it: the ".read", ".write" and
// ".validate" expressions and ".indexOn" children of a node of the rules document, its
// literal children and at most one "$variable" child that matches every other key.
struct RuleNode {
    std::unique_ptr<RuleExpression> read;
    std::unique_ptr<RuleExpression> write;
    std::unique_ptr<RuleExpression> validate;
    // Children that ordered queries may order by; ".value" for orderBy="$value".
    std::vector<std::string> indexOn;
    std::map<std::string, std::unique_ptr<RuleNode>, std::less<>> children;
    // "$name" and its node, when the pattern has one.
    std::string wildcardName;
    std::unique_ptr<RuleNode> wildcard;

    // The node for a child key: the literal child, else the wildcard; null when neither.
    const RuleNode* Child(std::string_view key) const;
};

// A whole rules document, {"rules": {...}}, as the hosted database reads it: rules are
// strings of the expression language or the booleans true and false.
class RuleSet {
public:
    // Parses the text of a rules file; a failure's message is "NAME:LINE:COLUMN: reason", with
    // NAME the file's name as given.
    static Engine::Result<std::unique_ptr<RuleSet>> Parse(std::string_view text, const std::string& name);

    const RuleNode& Root() const { return root; }

private:
    RuleNode root;
};

}
