#pragma once

#include "server/rules/RuleData.h"

#include <functional>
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
    RuleOverlay(const RuleData& current, const std::vector<RuleUpdate>& updates) : current(current), updates(updates) { }

    Engine::Result<nlohmann::json> ValueAt(const DatabasePath& path) const override;

private:
    const RuleData& current;
    const std::vector<RuleUpdate>& updates;
    mutable std::map<DatabasePath, nlohmann::json> kept;
};

// The stored tree through a callback that reads one location, each location read once.
// A read below a location already read is answered from it.
class RuleCache : public RuleData {
public:
    using Reader = std::function<Engine::Result<nlohmann::json>(const DatabasePath&)>;
    explicit RuleCache(Reader reader) : reader(std::move(reader)) { }

    Engine::Result<nlohmann::json> ValueAt(const DatabasePath& path) const override;

private:
    Reader reader;
    mutable std::map<DatabasePath, nlohmann::json> kept;
};

}
