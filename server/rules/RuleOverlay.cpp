/*
 * Answers reads of the tree a write would leave by laying the pending updates over the stored tree
 * at read time. ValueAt returns a merged value it kept earlier, else cuts the answer out of an
 * update that covers the path, else reads the current value and lets Place write in the updates
 * below it. Merged values stay kept, so the updates and the tree underneath must not change while
 * an overlay is in use.
 */
#include "server/rules/RuleOverlay.h"

namespace Server::Rules {

namespace {

using nlohmann::json;

// Makes `keys[from...]` below `value` hold `stored`; removing a value takes away the objects it
// leaves empty, as the store does.
void Place(json& value, const std::vector<std::string>& keys, size_t from, const json& stored)
{
    if (from == keys.size()) {
        value = stored;
        return;
    }
    if (!value.is_object()) {
        // Removing something below a value that has no children changes nothing, so a plain value
        // here survives; storing something there replaces it with an object.
        if (stored.is_null())
            return;
        value = json::object();
    }
    json& child = value[keys[from]];
    Place(child, keys, from + 1, stored);
    // With {"b":1} and null stored at b, the child goes, the object is left empty and turns into
    // null, and the caller one level up erases it in turn.
    if (child.is_null() || (child.is_object() && child.empty()))
        value.erase(keys[from]);
    if (value.empty())
        value = json();
}

}

Engine::Result<json> RuleOverlay::ValueAt(const DatabasePath& path) const
{
    if (auto it = kept.find(path); it != kept.end())
        return it->second;
    for (const auto& update : updates) {
        // The update replaces the whole location, so the current tree is not read for it.
        if (update.path.Contains(path))
            return Below(update.stored, path.Keys(), update.path.Depth());
    }
    json value = KELVARA_TRY(current.ValueAt(path));
    for (const auto& update : updates) {
        if (path.Contains(update.path))
            Place(value, update.path.Keys(), path.Depth(), update.stored);
    }
    // Reached only after a successful read, so a failure is not kept and the next call tries
    // again.
    return kept.emplace(path, std::move(value)).first->second;
}

}
