/*
 * Turns the path-ordered rows of Scan() back into JSON values, and supplies the defaults for
 * connections that cannot read several children at once or keep no index. Read() feeds one builder
 * from one scan, while ReadChildren() keeps a builder per key and picks it by the index that
 * ScanChildren() passes along. Rows are decoded as they are placed, and a failure to decode or a
 * refusal by the meter goes back through the visitor.
 */
#include "server/TreeConnection.h"

#include "server/JsonMemoryEstimate.h"
#include "server/ReadMeter.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Server {

using nlohmann::json;

namespace {

// Builds a value from rows in path order. The objects along the previous row's path stay open,
// so the rows of one record find their parent without searching the table again. With a meter,
// counts each node as it is made, with the text that it will render to.
class TreeBuilder {
public:
    explicit TreeBuilder(ReadMeter* meter = nullptr)
        : meter(meter) { }

    Engine::Result<void> Add(std::string_view relativePath, json leaf)
    {
        if (relativePath.empty()) {
            root = std::move(leaf);
            return Count(0, 0, root);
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
        // The last segment is left out of the match because it names the leaf. After "abcd/pos/x",
        // the row "abcd/score" keeps abcd open and drops pos.
        size_t common = 0;
        while (common < openKeys.size() && common + 1 < segments.size() && openKeys[common] == segments[common])
            ++common;
        openKeys.resize(common);
        openNodes.resize(common);
        json* node = openNodes.empty() ? &root : openNodes.back();
        // In text each member takes its key, two quotes, a colon and a comma.
        size_t tree = JsonMemoryEstimate::Member(segments.back().size());
        // A member "name" holding "Ann" counts 4 + 4 here and 3 + 2 in LeafText(): 13 characters,
        // comma included.
        size_t text = segments.back().size() + 4;
        for (size_t i = common; i + 1 < segments.size(); ++i) {
            if (!node->is_object())
                *node = json::object();
            node = &(*node)[std::string(segments[i])];
            openKeys.emplace_back(segments[i]);
            // Kept across calls: a json object is a std::map by default, so adding siblings does
            // not move this entry.
            openNodes.push_back(node);
            tree += JsonMemoryEstimate::Member(segments[i].size()) + JsonMemoryEstimate::Object();
            text += segments[i].size() + 4;
        }
        if (!node->is_object())
            *node = json::object();
        json& placed = (*node)[std::string(segments.back())] = std::move(leaf);
        // Counted through its new place, since `leaf` has been moved from.
        return Count(tree, text, placed);
    }

    // Without any row the root is still null, the answer for an absent location.
    json Take() { return std::move(root); }

private:
    Engine::Result<void> Count(size_t tree, size_t text, const json& leaf)
    {
        if (!meter)
            return {};
        if (leaf.is_string())
            tree += JsonMemoryEstimate::String(leaf.get_ref<const std::string&>().size());
        return meter->Add(tree, text + LeafText(leaf));
    }

    // About the length of `leaf` in JSON text; escapes are not looked for.
    static size_t LeafText(const json& leaf)
    {
        switch (leaf.type()) {
        case json::value_t::string:
            return leaf.get_ref<const std::string&>().size() + 2;
        case json::value_t::boolean:
            return 5;
        case json::value_t::number_integer: {
            int64_t number = leaf.get<int64_t>();
            // Negated as unsigned because the lowest int64_t has no positive counterpart. -42
            // gives 2 digits and 1 for the sign; positive values get that 1 too.
            return Digits(number < 0 ? 0 - uint64_t(number) : uint64_t(number)) + 1;
        }
        case json::value_t::number_unsigned:
            return Digits(leaf.get<uint64_t>());
        case json::value_t::number_float:
            return 24;
        default:
            return 4;
        }
    }

    static size_t Digits(uint64_t number)
    {
        size_t digits = 1;
        for (; number >= 10; number /= 10)
            ++digits;
        return digits;
    }

    ReadMeter* meter;
    json root;
    std::vector<std::string_view> segments;
    // Runs parallel to openNodes. The keys are copies because a row's path is valid during its
    // visit only.
    std::vector<std::string> openKeys;
    std::vector<json*> openNodes;
};

}

Engine::Result<json> TreeConnection::Read(const DatabasePath& path, ReadMeter* meter)
{
    TreeBuilder builder(meter);
    KELVARA_TRY_VOID(Scan(path, [&](const Row& row) -> Engine::Result<void> { return builder.Add(row.relativePath, KELVARA_TRY(row.Value())); }));
    return builder.Take();
}

Engine::Result<void> TreeConnection::ScanChildren(const DatabasePath& location, const std::vector<std::string>& keys, const ChildRowVisitor& visitor)
{
    for (size_t i = 0; i < keys.size(); ++i)
        KELVARA_TRY_VOID(Scan(location.Child(keys[i]), [&](const Row& row) { return visitor(i, row); }));
    return {};
}

Engine::Result<std::vector<json>> TreeConnection::ReadChildren(const DatabasePath& location, const std::vector<std::string>& keys, ReadMeter* meter)
{
    // Copied while still empty, so no builder holds pointers into another's tree. All share one
    // meter, which therefore counts the children together.
    std::vector<TreeBuilder> builders(keys.size(), TreeBuilder(meter));
    KELVARA_TRY_VOID(ScanChildren(location, keys, [&](size_t child, const Row& row) -> Engine::Result<void> {
        return builders[child].Add(row.relativePath, KELVARA_TRY(row.Value()));
    }));
    std::vector<json> values;
    values.reserve(keys.size());
    for (auto& builder : builders)
        values.push_back(builder.Take());
    return values;
}

Engine::Result<std::optional<std::vector<QueryChild>>> TreeConnection::IndexCandidates(const DatabasePath&, const Query&)
{
    // A success holding no list, unlike an empty list, which would mean that no child matches.
    return std::optional<std::vector<QueryChild>>();
}

}
