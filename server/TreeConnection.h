#pragma once

#include "engine/core/Result.h"
#include "server/DatabasePath.h"
#include "server/QueryFilter.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace Server {

class ReadMeter;

// One connection to the stored tree, as the request handler and the access rules use it,
// whichever database holds the tree. The tree is stored one row per primitive value, keyed by
// the value's full path ("players/abcd/name"), so a location's rows form one contiguous key
// range. Used by one thread at a time, always inside a transaction opened by its store.
class TreeConnection {
public:
    virtual ~TreeConnection() = default;

    // One stored primitive met by Scan. Its value is decoded only when asked for, so a scan that
    // looks at a few leaves of a large table stays cheap. Valid during the visit only.
    class Row {
    public:
        using Decoder = Engine::Result<nlohmann::json> (*)(const void* source, int column);
        // Made by a connection: `decode(source, column)` reads the value where it lies.
        Row(std::string_view relativePath, const void* source, int column, Decoder decode)
            : relativePath(relativePath), source(source), column(column), decode(decode) { }

        // The path relative to the scanned location: "" for the location itself, "abcd/name" below it.
        std::string_view relativePath;
        Engine::Result<nlohmann::json> Value() const { return decode(source, column); }

    private:
        const void* source;
        int column;
        Decoder decode;
    };
    // Visits every primitive at or below a location, in path order (by bytes). The rows of one
    // child form one unbroken run.
    using RowVisitor = std::function<Engine::Result<void>(const Row& row)>;
    virtual Engine::Result<void> Scan(const DatabasePath& path, const RowVisitor& visitor) = 0;

    // Visits the rows of each of the children `keys` of `location` (which may not exist), as Scan
    // visits them, with the index of the child in `keys`; children in that order. Stores that
    // can read them all at once override it.
    using ChildRowVisitor = std::function<Engine::Result<void>(size_t child, const Row& row)>;
    virtual Engine::Result<void> ScanChildren(const DatabasePath& location, const std::vector<std::string>& keys, const ChildRowVisitor& visitor);

    // The stored value at a location (objects and primitives only), null when nothing is there.
    // With a meter, the tree is counted in it as it is built, and the read stops when the meter
    // refuses it.
    Engine::Result<nlohmann::json> Read(const DatabasePath& path, ReadMeter* meter = nullptr);
    // The values of the children `keys` of `location`, by key; an absent child is null. Counted
    // in `meter` as Read() counts.
    Engine::Result<std::vector<nlohmann::json>> ReadChildren(const DatabasePath& location, const std::vector<std::string>& keys, ReadMeter* meter = nullptr);
    // Makes the location hold `stored`, a value in TreeValue::Normalize form; null removes it.
    // A primitive held by an ancestor gives way to the object that now holds the location.
    virtual Engine::Result<void> Replace(const DatabasePath& path, const nlohmann::json& stored) = 0;
    virtual Engine::Result<void> Remove(const DatabasePath& path) = 0;

    // The children that can be in the answer to `query` at `location`, read from an index of
    // the ordering child (see ChildIndex::Candidates); none when the store keeps no such index
    // or it cannot tell, and the location's rows must be scanned.
    virtual Engine::Result<std::optional<std::vector<QueryChild>>> IndexCandidates(const DatabasePath& location, const Query& query);

protected:
    TreeConnection() = default;
    TreeConnection(const TreeConnection&) = delete;
    TreeConnection& operator=(const TreeConnection&) = delete;
};

}
