/*
 * Turns the text of a rules file into the tree of RuleNodes that answers which rules apply to a
 * key. RuleSet::Parse first has RulesDocument read the JSON, then a Builder walks down from the
 * "rules" member, parsing rule strings into expressions with the $variables collected on the way.
 * The first failure ends the parse, and its message carries the file's name and a position.
 * Afterwards the tree is descended one key at a time through RuleNode::Child.
 */
#include "server/rules/RuleSet.h"

#include "server/DatabasePath.h"
#include "server/rules/RulesDocument.h"

#include <algorithm>

namespace Server::Rules {

namespace {

// Keeps a view of the text and a reference to the name, so both must outlive it. The text must be
// the one the document was parsed from, because the offsets in the document index into it.
class Builder {
public:
    Builder(std::string_view text, const std::string& name)
        : text(text), name(name) { }

    Engine::Error Fail(size_t offset, const std::string& reason) const
    {
        return Engine::MakeError(name + ":" + RulesDocument::Position(text, offset) + ": " + reason);
    }

    // Fills `node` from an object and recurses for the patterns below. `variables` holds the
    // $variables of the enclosing patterns and is back to its former content on return.
    Engine::Result<void> Node(const RulesDocument& document, RuleNode& node, std::vector<std::string>& variables)
    {
        if (document.kind != RulesDocument::Kind::Object)
            return Fail(document.offset, "rules below a location are an object");
        for (size_t i = 0; i < document.keys.size(); ++i) {
            const std::string& key = document.keys[i];
            const RulesDocument& value = document.items[i];
            if (key == ".read" || key == ".write" || key == ".validate") {
                auto& slot = key == ".read" ? node.read : key == ".write" ? node.write
                                                                          : node.validate;
                slot = KELVARA_TRY(Expression(value, key, variables));
            } else if (key == ".indexOn") {
                node.indexOn = KELVARA_TRY(Index(value));
            } else if (!key.empty() && key[0] == '.') {
                // A misspelt rule such as ".raed" stops the parse here instead of passing for a
                // child that no one reads.
                return Fail(value.offset, "unknown rule \"" + key + "\"");
            } else if (key[0] == '$') {
                // A node has a single wildcard slot, so a second $variable would replace the first
                // one's rules.
                if (!node.wildcardName.empty())
                    return Fail(value.offset, "two $variables at one level: " + node.wildcardName + " and " + key);
                if (std::find(variables.begin(), variables.end(), key) != variables.end())
                    return Fail(value.offset, "the variable " + key + " is already used above");
                if (key.size() < 2 || !DatabasePath::IsValidKey(key.substr(1)))
                    return Fail(value.offset, "\"" + key + "\" is not a variable name");
                node.wildcardName = key;
                node.wildcard = std::make_unique<RuleNode>();
                variables.push_back(key);
                // The result is checked only after the pop, so the name is gone from the list on
                // failure too. Patterns beside "$room" do not see $room; those below it do.
                auto built = Node(value, *node.wildcard, variables);
                variables.pop_back();
                KELVARA_TRY_VOID(built);
            } else {
                if (std::string error = DatabasePath::KeyError(key); !error.empty())
                    return Fail(value.offset, "\"" + key + "\" is not a key: " + error);
                auto child = std::make_unique<RuleNode>();
                KELVARA_TRY_VOID(Node(value, *child, variables));
                // The key cannot be present yet, since RulesDocument refuses an object with the
                // same key twice.
                node.children.emplace(key, std::move(child));
            }
        }
        return {};
    }

private:
    Engine::Result<std::unique_ptr<RuleExpression>> Expression(const RulesDocument& value, const std::string& kind, const std::vector<std::string>& variables)
    {
        // A bare true or false becomes a literal expression, so a node's slots hold an expression
        // whichever way the rule was written.
        if (value.kind == RulesDocument::Kind::Boolean) {
            auto literal = std::make_unique<RuleExpression>();
            literal->kind = RuleExpression::Kind::Boolean;
            literal->boolean = value.boolean;
            return literal;
        }
        if (value.kind != RulesDocument::Kind::String)
            return Fail(value.offset, kind + " is a string or a boolean");
        // For ".read" this gives no newData but query; for ".write" and ".validate" it is the
        // other way round.
        RuleExpression::Scope scope { variables, kind != ".read", kind == ".read" };
        auto parsed = RuleExpression::Parse(value.text, scope);
        // The position is that of the string's opening quote, while the column in the parser's
        // message counts within the string after its escapes are decoded.
        if (!parsed)
            return Fail(value.offset, kind + ": " + parsed.GetError().message);
        return std::move(parsed.Value());
    }

    // A single name is handled as a list of one, so both forms go through the same checks.
    Engine::Result<std::vector<std::string>> Index(const RulesDocument& value)
    {
        std::vector<RulesDocument> items;
        if (value.kind == RulesDocument::Kind::String)
            items.push_back(value);
        else if (value.kind == RulesDocument::Kind::Array)
            items = value.items;
        else
            return Fail(value.offset, ".indexOn is a child's name or a list of them");
        std::vector<std::string> children;
        for (const auto& item : items) {
            if (item.kind != RulesDocument::Kind::String)
                return Fail(item.offset, ".indexOn lists children by name");
            // ".value" stands for ordering by the value itself and is accepted without being read
            // as a path.
            if (item.text != ".value" && !DatabasePath::FromRelative(item.text))
                return Fail(item.offset, "\"" + item.text + "\" is not a child's path");
            children.push_back(item.text);
        }
        return children;
    }

    std::string_view text;
    const std::string& name;
};

}

// A literal child hides the wildcard completely; their rules are not merged. With "admin" and
// "$uid" at one level, the key "admin" gets only the rules under "admin".
const RuleNode* RuleNode::Child(std::string_view key) const
{
    if (auto it = children.find(key); it != children.end())
        return it->second.get();
    return wildcard.get();
}

Engine::Result<std::unique_ptr<RuleSet>> RuleSet::Parse(std::string_view text, const std::string& name)
{
    auto document = RulesDocument::Parse(text);
    // The reader's message already starts with the line and column, so only the name is put in
    // front.
    if (!document)
        return Engine::MakeError(name + ":" + document.GetError().message);
    Builder builder(text, name);
    if (document->kind != RulesDocument::Kind::Object)
        return builder.Fail(document->offset, "a rules file is an object with the member \"rules\"");
    const RulesDocument* rules = nullptr;
    for (size_t i = 0; i < document->keys.size(); ++i) {
        // Other members are refused and the reader lets no key appear twice, so `rules` is set at
        // most once.
        if (document->keys[i] != "rules")
            return builder.Fail(document->items[i].offset, "unknown member \"" + document->keys[i] + "\"; the rules go in \"rules\"");
        rules = &document->items[i];
    }
    if (!rules)
        return builder.Fail(document->offset, "a rules file is an object with the member \"rules\"");
    std::unique_ptr<RuleSet> set(new RuleSet());
    std::vector<std::string> variables;
    KELVARA_TRY_VOID(builder.Node(*rules, set->root, variables));
    return set;
}

}
