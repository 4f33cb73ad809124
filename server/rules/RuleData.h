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

    // The value at `keys[from...]` below `value`, null when absent.
    static nlohmann::json Below(const nlohmann::json& value, const std::vector<std::string>& keys, size_t from)
    {
        const nlohmann::json* at = &value;
        for (size_t i = from; i < keys.size(); ++i) {
            if (!at->is_object())
                return nullptr;
            auto it = at->find(keys[i]);
            if (it == at->end())
                return nullptr;
            at = &*it;
        }
        return *at;
    }
};

// A location in one of those trees: what data, newData and root are, and what child() and
// parent() give.
struct RuleSnapshot {
    const RuleData* tree = nullptr;
    DatabasePath path;
};

}
