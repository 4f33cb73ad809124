#include "server/TreeConnection.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Server {

using nlohmann::json;

namespace {

// Builds a value from rows in path order. The objects along the previous row's path stay open,
// so the rows of one record find their parent without searching the table again.
class TreeBuilder {
public:
    void Add(std::string_view relativePath, json leaf)
    {
        if (relativePath.empty()) {
            root = std::move(leaf);
            return;
        }
        segments.clear();
        size_t start = 0;
        while (true) {
            size_t slash = relativePath.find('/', start);
            segments.push_back(relativePath.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
            if (slash == std::string_view::npos)
                break;
            start = slash + 1;
        }
        size_t common = 0;
        while (common < openKeys.size() && common + 1 < segments.size() && openKeys[common] == segments[common])
            ++common;
        openKeys.resize(common);
        openNodes.resize(common);
        json* node = openNodes.empty() ? &root : openNodes.back();
        for (size_t i = common; i + 1 < segments.size(); ++i) {
            if (!node->is_object())
                *node = json::object();
            node = &(*node)[std::string(segments[i])];
            openKeys.emplace_back(segments[i]);
            openNodes.push_back(node);
        }
        if (!node->is_object())
            *node = json::object();
        (*node)[std::string(segments.back())] = std::move(leaf);
    }

    json Take() { return std::move(root); }

private:
    json root;
    std::vector<std::string_view> segments;
    std::vector<std::string> openKeys;
    std::vector<json*> openNodes;
};

}

Engine::Result<json> TreeConnection::Read(const DatabasePath& path)
{
    TreeBuilder builder;
    KELVARA_TRY_VOID(Scan(path, [&](const Row& row) -> Engine::Result<void> {
        builder.Add(row.relativePath, KELVARA_TRY(row.Value()));
        return {};
    }));
    return builder.Take();
}

Engine::Result<void> TreeConnection::ScanChildren(const DatabasePath& location, const std::vector<std::string>& keys, const ChildRowVisitor& visitor)
{
    for (size_t i = 0; i < keys.size(); ++i)
        KELVARA_TRY_VOID(Scan(location.Child(keys[i]), [&](const Row& row) { return visitor(i, row); }));
    return {};
}

Engine::Result<std::vector<json>> TreeConnection::ReadChildren(const DatabasePath& location, const std::vector<std::string>& keys)
{
    std::vector<TreeBuilder> builders(keys.size());
    KELVARA_TRY_VOID(ScanChildren(location, keys, [&](size_t child, const Row& row) -> Engine::Result<void> {
        builders[child].Add(row.relativePath, KELVARA_TRY(row.Value()));
        return {};
    }));
    std::vector<json> values;
    values.reserve(keys.size());
    for (auto& builder : builders)
        values.push_back(builder.Take());
    return values;
}

Engine::Result<std::optional<std::vector<QueryChild>>> TreeConnection::IndexCandidates(const DatabasePath&, const Query&)
{
    return std::optional<std::vector<QueryChild>>();
}

}
