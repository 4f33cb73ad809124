#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/RequestOptions.h"
#include "server/rules/RuleData.h"
#include "server/rules/RuleOverlay.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Server::Rules {

struct RuleNode;
class RuleSet;

// Who asks, when and how: the auth variable of the rules (null for a request without
// credentials), now, in milliseconds since the Unix epoch, and the query variable of .read rules.
struct RuleRequest {
    nlohmann::json auth;
    double now = 0;
    // QueryVariable of the read's query; null stands for a plain read's, so that a request
    // that no rule asks about builds none.
    nlohmann::json query {};

    // A request without credentials, now.
    static RuleRequest Anonymous();
    // The query variable for a read with `query`: orderByKey, orderByValue and orderByPriority
    // (booleans), orderByChild (the child's path or null), startAt, endAt and equalTo (the value
    // or null), limitToFirst and limitToLast (a number or null). A plain read has every member
    // false or null.
    static nlohmann::json QueryVariable(const std::optional<Query>& query);
};

// Decides requests by a rules document as the hosted database does. A read is allowed when a
// .read rule at the location or above it grants. A write is allowed when a .write rule at the
// location or above grants; below the location, rules may grant the parts that change, but
// none can take back what a rule above granted. Then every .validate rule of each written
// location, of its ancestors and of every location inside the written value must hold;
// .validate does not cascade, and locations left null are not validated. A write of several
// locations (a multi-path update) is allowed whole or not at all.
class AccessRules {
public:
    explicit AccessRules(std::unique_ptr<RuleSet> rules);
    ~AccessRules();

    // A rules file's text; a failure names `name`, the line and the column.
    static Engine::Result<std::shared_ptr<const AccessRules>> Parse(std::string_view text, const std::string& name);
    // Reads and parses a rules file.
    static Engine::Result<std::shared_ptr<const AccessRules>> Load(const std::string& file);
    // The rules the players table ships with (players.rules.json).
    static std::shared_ptr<const AccessRules> Players();
    static std::string_view PlayersText();

    enum class Decision { Allowed,
        Denied,
        NeedsData };
    // Decides a read with the rules that look at no stored data; NeedsData when a rule on the
    // way reads data and CanRead must decide.
    Decision ReadWithoutData(const DatabasePath& path, const RuleRequest& request) const;
    bool CanRead(const DatabasePath& path, const RuleData& current, const RuleRequest& request) const;
    // `updates` must not overlap (a PUT, DELETE or POST is one update, a PATCH one per key).
    bool CanWrite(const std::vector<RuleUpdate>& updates, const RuleData& current, const RuleRequest& request) const;
    // The message of the 400 answer to an ordered query that orders by a child (or by value)
    // that no .indexOn names; none when it may run.
    std::optional<std::string> QueryRefusal(const DatabasePath& path, const Query& query) const;

    struct IndexedChild {
        DatabasePath location;
        DatabasePath child;
    };
    // The children that .indexOn names at locations reached by literal keys only (a location
    // under a $variable is not one location); ".value" is left out.
    std::vector<IndexedChild> LiteralIndexes() const;

private:
    bool WriteGranted(const RuleUpdate& update, const RuleData& current, const RuleData& next, const RuleRequest& request) const;

    std::unique_ptr<RuleSet> rules;
};

}
