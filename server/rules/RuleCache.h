#pragma once

#include "server/rules/RuleData.h"

#include <functional>
#include <map>

namespace Server::Rules {

// The stored tree through a callback that reads one location, each location read once.
// A read below a location already read is answered from it.
class RuleCache : public RuleData {
public:
    using Reader = std::function<Engine::Result<nlohmann::json>(const DatabasePath&)>;
    explicit RuleCache(Reader reader)
        : reader(std::move(reader)) { }

    Engine::Result<nlohmann::json> ValueAt(const DatabasePath& path) const override;

private:
    Reader reader;
    mutable std::map<DatabasePath, nlohmann::json> kept;
};

}
