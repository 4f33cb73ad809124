#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"

#include <nlohmann/json.hpp>

namespace Server::Rules {

// The tree a rule looks at: the stored data before a write (data, root) or as the write would
// leave it (newData). Values come in TreeValue::Normalize form: objects and primitives, null
// for an absent location.
class RuleData {
public:
    virtual ~RuleData() = default;
    virtual Engine::Result<nlohmann::json> ValueAt(const DatabasePath& path) const = 0;
};

// A location in one of those trees: what data, newData and root are, and what child() and
// parent() give.
struct RuleSnapshot {
    const RuleData* tree = nullptr;
    DatabasePath path;
};

}
