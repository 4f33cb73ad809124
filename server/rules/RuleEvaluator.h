#pragma once

#include "server/DatabasePath.h"
#include "server/rules/RuleData.h"
#include "server/rules/RuleExpression.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace Server::Rules {

// What one rule is evaluated against: the location it guards, the trees before and after the
// write, the request's credentials and the time.
struct RuleContext {
    DatabasePath location;
    // The stored tree (data and root); never null.
    const RuleData* current = nullptr;
    // The tree as the write leaves it (newData); null for reads.
    const RuleData* next = nullptr;
    // The $variables of the matched path pattern with the keys they matched.
    std::vector<std::pair<std::string, std::string>> variables;
    // The request's credentials (null when it carries none).
    nlohmann::json auth;
    // Milliseconds since the Unix epoch.
    double now = 0;
    // The read's query (RuleRequest::QueryVariable), null for a plain read; only .read rules
    // name it.
    nlohmann::json query {};
};

// Evaluates rule expressions as the hosted database does: a rule grants only when it
// evaluates to the boolean true. An error while evaluating (a type mismatch, a member of null,
// a division by zero, a snapshot read that fails) makes the rule false, so a broken rule never
// grants. Values are not converted between types: 1 == '1' is false and 'a' < 1 is an error.
class RuleEvaluator {
public:
    // Longest string a rule may build with + or replace(); longer results are errors, so that
    // a rule cannot grow its strings without bound.
    static constexpr size_t MAX_STRING = 1 << 20;

    static bool Grants(const RuleExpression& expression, const RuleContext& context);
};

}
