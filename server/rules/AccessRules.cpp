/*
 * Decides reads, writes and ordered queries by walking the rule tree from the root along the keys
 * of a path, with the rule node, the location and the bound $variables moving down together. Step
 * makes each move and Grants evaluates one rule. A read can first be tried without stored data and
 * goes to CanRead when a rule on the way needs some. A write is checked against the data before
 * and after it: first each update needs a grant, then the .validate rules must hold. The decision
 * methods are const and keep their working state in local variables.
 */
#include "server/rules/AccessRules.h"

#include "server/rules/RuleEvaluator.h"
#include "server/rules/RuleSet.h"

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

namespace Server::Rules {

namespace {

using nlohmann::json;
using Variables = std::vector<std::pair<std::string, std::string>>;

// A tree for rules that read no data; reaching it is a fault of the caller.
class NoData : public RuleData {
public:
    Engine::Result<json> ValueAt(const DatabasePath&) const override { return Engine::MakeError("no data here"); }
};

// The node of `key` below `node`, with the $variable it binds when the wildcard matched.
const RuleNode* Step(const RuleNode* node, const std::string& key, Variables& variables)
{
    // A null node stays null, so callers can walk past the end of the rules without a check. A
    // literal key wins over the wildcard and binds nothing: beside a literal "admin", the wildcard
    // gets "ann" but not "admin".
    if (!node)
        return nullptr;
    if (node->children.find(key) != node->children.end())
        return node->children.find(key)->second.get();
    if (node->wildcard)
        variables.emplace_back(node->wildcardName, key);
    return node->wildcard.get();
}

bool Grants(const std::unique_ptr<RuleExpression>& rule, const DatabasePath& location, const Variables& variables, const RuleData& current,
    const RuleData* next, const RuleRequest& request)
{
    // A missing rule grants nothing. That suits .read and .write; for .validate, callers must
    // first check that the rule exists, or its absence would refuse the write.
    if (!rule)
        return false;
    RuleContext context { location, &current, next, variables, request.auth, request.now, request.query };
    return RuleEvaluator::Grants(*rule, context);
}

// A value's children as the rules see them: an object's members, nothing for a primitive.
const json& Children(const json& value)
{
    // Static because a reference to it is returned. The empty object also keeps items() from
    // yielding a primitive as if it were its own child.
    static const json none = json::object();
    return value.is_object() ? value : none;
}

// Whether rules below `node` grant every part of the change from `before` to `after` at
// `location`, where no rule above granted the write.
bool ChangesGranted(const RuleNode* node, const DatabasePath& location, const Variables& variables, const json& before, const json& after,
    const RuleData& current, const RuleData& next, const RuleRequest& request)
{
    // A primitive written or removed here is a change of this location itself.
    if (!before.is_object() && !before.is_null())
        return false;
    if (!after.is_object() && !after.is_null())
        return false;
    // Nested calls get values that differ, so this concerns a write that changes nothing: with no
    // rule above granting it, it is still refused.
    if (before == after)
        return false;
    // Keys of both sides are needed, because a removed child appears only in `before` and an added
    // one only in `after`.
    std::set<std::string> keys;
    for (const auto& [key, value] : Children(before).items())
        keys.insert(key);
    for (const auto& [key, value] : Children(after).items())
        keys.insert(key);
    for (const auto& key : keys) {
        // A missing child counts as null. From {"a":1,"b":2} to {"a":1,"c":3}, a is skipped, b
        // goes from 2 to null and c from null to 3, so b and c each need a grant.
        json oldChild = before.is_object() && before.contains(key) ? before[key] : json();
        json newChild = after.is_object() && after.contains(key) ? after[key] : json();
        if (oldChild == newChild)
            continue;
        // Copied for each child, so that a name bound for one key is not seen by its siblings.
        Variables childVariables = variables;
        const RuleNode* child = Step(node, key, childVariables);
        if (!child)
            return false;
        DatabasePath childLocation = location.Child(key);
        if (Grants(child->write, childLocation, childVariables, current, &next, request))
            continue;
        // Reached when the child's own rule does not grant. A changed primitive is refused there,
        // while an object may still be granted part by part.
        if (!ChangesGranted(child, childLocation, childVariables, oldChild, newChild, current, next, request))
            return false;
    }
    return true;
}

// Every .validate rule inside a written value, from `location` down.
bool ValueValid(const RuleNode* node, const DatabasePath& location, const Variables& variables, const json& value, const RuleData& current,
    const RuleData& next, const RuleRequest& request)
{
    // A null node means no rules from here down, hence nothing to violate.
    if (!node || value.is_null())
        return true;
    if (node->validate && !Grants(node->validate, location, variables, current, &next, request))
        return false;
    if (!value.is_object())
        return true;
    for (const auto& [key, child] : value.items()) {
        Variables childVariables = variables;
        const RuleNode* childNode = Step(node, key, childVariables);
        if (childNode && !ValueValid(childNode, location.Child(key), childVariables, child, current, next, request))
            return false;
    }
    return true;
}

}

RuleRequest RuleRequest::Anonymous()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return RuleRequest { json(), double(std::chrono::duration_cast<std::chrono::milliseconds>(since).count()) };
}

json RuleRequest::QueryVariable(const std::optional<Query>& query)
{
    auto optional = [](const auto& value) { return value ? json(*value) : json(); };
    // Every member is present from the start, so a rule finds the same shape whatever the query
    // leaves out.
    json variable = { { "orderByKey", false }, { "orderByValue", false }, { "orderByPriority", false }, { "orderByChild", nullptr },
        { "startAt", nullptr }, { "endAt", nullptr }, { "equalTo", nullptr }, { "limitToFirst", nullptr }, { "limitToLast", nullptr } };
    if (!query)
        return variable;
    // A query without orderBy is refused before rules see it, so every query names its order.
    variable["orderByKey"] = query->order == QueryOrder::Key;
    variable["orderByValue"] = query->order == QueryOrder::Value;
    if (query->order == QueryOrder::Child) {
        std::string child;
        // Joins the keys with slashes: "stats" and "level" become "stats/level".
        for (const auto& key : query->child.Keys())
            child += (child.empty() ? "" : "/") + key;
        variable["orderByChild"] = child;
    }
    variable["startAt"] = optional(query->startAt);
    variable["endAt"] = optional(query->endAt);
    variable["equalTo"] = optional(query->equalTo);
    variable["limitToFirst"] = optional(query->limitToFirst);
    variable["limitToLast"] = optional(query->limitToLast);
    return variable;
}

AccessRules::AccessRules(std::unique_ptr<RuleSet> rules)
    : rules(std::move(rules)) { }

// Defined here because the header only declares RuleSet, and unique_ptr needs the complete type to
// delete it.
AccessRules::~AccessRules() = default;

Engine::Result<std::shared_ptr<const AccessRules>> AccessRules::Parse(std::string_view text, const std::string& name)
{
    auto set = KELVARA_TRY(RuleSet::Parse(text, name));
    return std::shared_ptr<const AccessRules>(std::make_shared<AccessRules>(std::move(set)));
}

Engine::Result<std::shared_ptr<const AccessRules>> AccessRules::Load(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return Engine::MakeError("cannot read the rules file " + file);
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return Engine::MakeError("cannot read the rules file " + file);
    return Parse(text.str(), file);
}

AccessRules::Decision AccessRules::ReadWithoutData(const DatabasePath& path, const RuleRequest& request) const
{
    NoData none;
    Variables variables;
    const RuleNode* node = &rules->Root();
    DatabasePath location;
    // Visits the root and each location down to the path itself: for players/ann, depths 0, 1 and
    // 2. The break at the path's depth comes before Keys() would be read past its end.
    for (size_t depth = 0; node; ++depth) {
        if (node->read) {
            // Must come before Grants, since NoData answers with an error. A grant higher up has
            // already returned, so Denied means that no rule on the way reads data or grants.
            if (node->read->ReadsData())
                return Decision::NeedsData;
            if (Grants(node->read, location, variables, none, nullptr, request))
                return Decision::Allowed;
        }
        if (depth == path.Depth())
            break;
        node = Step(node, path.Keys()[depth], variables);
        location = location.Child(path.Keys()[depth]);
    }
    return Decision::Denied;
}

bool AccessRules::CanRead(const DatabasePath& path, const RuleData& current, const RuleRequest& request) const
{
    Variables variables;
    const RuleNode* node = &rules->Root();
    DatabasePath location;
    for (size_t depth = 0; node; ++depth) {
        if (Grants(node->read, location, variables, current, nullptr, request))
            return true;
        if (depth == path.Depth())
            break;
        node = Step(node, path.Keys()[depth], variables);
        location = location.Child(path.Keys()[depth]);
    }
    return false;
}

bool AccessRules::WriteGranted(const RuleUpdate& update, const RuleData& current, const RuleData& next, const RuleRequest& request) const
{
    Variables variables;
    const RuleNode* node = &rules->Root();
    DatabasePath location;
    for (size_t depth = 0;; ++depth) {
        if (Grants(node->write, location, variables, current, &next, request))
            return true;
        if (depth == update.path.Depth())
            break;
        node = Step(node, update.path.Keys()[depth], variables);
        location = location.Child(update.path.Keys()[depth]);
        // The rules end above the written location, so nothing further down could grant the write
        // either.
        if (!node)
            return false;
    }
    // The values are fetched only when no rule on the way granted. If either cannot be read, the
    // write is refused.
    auto before = current.ValueAt(location);
    auto after = next.ValueAt(location);
    return before && after && ChangesGranted(node, location, variables, *before, *after, current, next, request);
}

bool AccessRules::CanWrite(const std::vector<RuleUpdate>& updates, const RuleData& current, const RuleRequest& request) const
{
    // Rules see all updates together as the new data, so one update of a PATCH can satisfy a rule
    // that guards another.
    RuleOverlay next(current, updates);
    for (const auto& update : updates) {
        if (!WriteGranted(update, current, next, request))
            return false;
    }
    // Updates of one PATCH share ancestors: players/ann/name and players/ann/score both pass
    // through players and players/ann. The set has each validated once.
    std::set<DatabasePath> validatedAncestors;
    for (const auto& update : updates) {
        Variables variables;
        const RuleNode* node = &rules->Root();
        DatabasePath location;
        // Stops short of the written location, which ValueValid checks together with everything
        // inside the value.
        for (size_t depth = 0; node && depth < update.path.Depth(); ++depth) {
            if (node->validate && validatedAncestors.insert(location).second) {
                auto after = next.ValueAt(location);
                if (!after)
                    return false;
                // An ancestor can become null when its last child is removed, and then has nothing
                // to validate.
                if (!after->is_null() && !Grants(node->validate, location, variables, current, &next, request))
                    return false;
            }
            node = Step(node, update.path.Keys()[depth], variables);
            location = location.Child(update.path.Keys()[depth]);
        }
        if (!ValueValid(node, update.path, variables, update.stored, current, next, request))
            return false;
    }
    return true;
}

std::vector<AccessRules::IndexedChild> AccessRules::LiteralIndexes() const
{
    std::vector<IndexedChild> indexes;
    // A lambda cannot name itself, so it is passed to itself as `self`. It follows literal
    // children and leaves wildcards out.
    auto visit = [&indexes](auto& self, const RuleNode& node, const DatabasePath& location) -> void {
        for (const auto& indexed : node.indexOn) {
            auto child = DatabasePath::FromRelative(indexed);
            // Names that do not form a path are skipped, and so are indexes declared at the root.
            if (indexed != ".value" && child && !location.IsRoot())
                indexes.push_back({ location, *child });
        }
        for (const auto& [key, child] : node.children)
            self(self, *child, location.Child(key));
    };
    visit(visit, rules->Root(), DatabasePath());
    return indexes;
}

std::optional<std::string> AccessRules::QueryRefusal(const DatabasePath& path, const Query& query) const
{
    if (query.order == QueryOrder::Key)
        return std::nullopt;
    std::string wanted = query.order == QueryOrder::Value ? std::string(".value") : query.child.Encoded();
    Variables variables;
    const RuleNode* node = &rules->Root();
    // Only the rules node of the queried location counts, so an .indexOn further up does not help.
    // The bindings are collected because Step needs somewhere to put them.
    for (const auto& key : path.Keys())
        node = Step(node, key, variables);
    if (node) {
        for (const auto& indexed : node->indexOn) {
            if (indexed == wanted)
                return std::nullopt;
        }
    }
    return "Index not defined, add \".indexOn\": \"" + wanted + "\", for path \"" + path.ToString() + "\", to the rules";
}

}
