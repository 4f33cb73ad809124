#pragma once

#include "server/rules/RuleData.h"

#include <map>
#include <vector>

namespace Server::Rules {

// One location a write replaces and the value it leaves there (null removes it), in
// TreeValue::Normalize form.
struct RuleUpdate {
    DatabasePath path;
    nlohmann::json stored;
};

// The tree as a write would leave it (newData): the stored tree with the write's updates laid
// over it, read lazily, so that a rule that looks at one child reads only that child. The
// updates' paths must not overlap.
class RuleOverlay : public RuleData {
public:
    RuleOverlay(const RuleData& current, const std::vector<RuleUpdate>& updates)
        : current(current), updates(updates) { }

    Engine::Result<nlohmann::json> ValueAt(const DatabasePath& path) const override;

private:
    const RuleData& current;
    const std::vector<RuleUpdate>& updates;
    mutable std::map<DatabasePath, nlohmann::json> kept;
};

}
