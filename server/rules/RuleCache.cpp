/*
 * Walks from the root towards the path, answers from the first location already kept, and
 * otherwise reads the exact path and keeps its value; failures are not kept.
 */
#include "server/rules/RuleCache.h"

namespace Server::Rules {

using nlohmann::json;

Engine::Result<json> RuleCache::ValueAt(const DatabasePath& path) const
{
    DatabasePath ancestor;
    const auto& keys = path.Keys();
    for (size_t depth = 0;; ++depth) {
        if (auto it = kept.find(ancestor); it != kept.end())
            return Below(it->second, keys, depth);
        if (depth == keys.size())
            break;
        ancestor = ancestor.Child(keys[depth]);
    }
    json value = KELVARA_TRY(reader(path));
    return kept.emplace(path, std::move(value)).first->second;
}

}
