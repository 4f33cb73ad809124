// libFuzzer target for the players server's access rules: the input is a rules file, a path and
// a JSON value, separated by NUL bytes. A rules file that parses is asked to decide a read of
// the path and a write of the value there, over a fixed stored tree. Besides not crashing and
// not overflowing the stack, the read decided without data must agree with the read decided
// with it, and the same write must get the same answer twice.

#include "server/TreeValue.h"
#include "server/rules/AccessRules.h"

#include <cstdio>
#include <cstdlib>

using nlohmann::json;
using namespace Server;
using namespace Server::Rules;

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "access rules fuzz: %s\n", what);
    std::abort();
}

class FixedTree : public RuleData {
public:
    Engine::Result<json> ValueAt(const DatabasePath& path) const override
    {
        static const json root = json::parse(R"({"players": {"abcd": {"name": "abcd", "guid": "0f8fad5b-d9cb-469f-a165-70867728950e",
            "likes": 5, "time": 100.5}}, "settings": {"open": true, "motto": "Breathe"}, "n": 3})");
        const json* at = &root;
        for (const auto& key : path.Keys()) {
            if (!at->is_object() || !at->contains(key))
                return json();
            at = &(*at)[key];
        }
        return *at;
    }
};

std::string_view Part(std::string_view& rest)
{
    size_t end = rest.find('\0');
    std::string_view part = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return part;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view rulesText = Part(rest);
    std::string_view pathText = Part(rest);
    std::string_view valueText = Part(rest);

    auto rules = AccessRules::Parse(rulesText, "fuzz.json");
    if (!rules) {
        if (rules.GetError().message.rfind("fuzz.json:", 0) != 0)
            Fail("a refusal that does not name the file");
        return 0;
    }
    auto path = pathText.empty() ? Engine::Result<DatabasePath>(DatabasePath()) : DatabasePath::FromRelative(pathText);
    if (!path)
        return 0;
    FixedTree stored;
    RuleRequest request { json(), 1.7e12 };

    auto withoutData = (*rules)->ReadWithoutData(*path, request);
    bool readable = (*rules)->CanRead(*path, stored, request);
    if (withoutData == AccessRules::Decision::Allowed && !readable)
        Fail("a read allowed without data is refused with it");
    if (withoutData == AccessRules::Decision::Denied && readable)
        Fail("a read refused without data is allowed with it");

    Query query;
    query.order = QueryOrder::Child;
    query.child = DatabasePath::FromRelative("time").Value();
    (void)(*rules)->QueryRefusal(*path, query);

    json value = json::parse(valueText, nullptr, false);
    if (value.is_discarded() || path->Depth() + TreeValue::Depth(value) > DatabasePath::MAX_DEPTH)
        return 0;
    auto normalized = TreeValue::Normalize(value);
    if (!normalized)
        return 0;
    std::vector<RuleUpdate> updates { { *path, *normalized } };
    bool first = (*rules)->CanWrite(updates, stored, request);
    if ((*rules)->CanWrite(updates, stored, request) != first)
        Fail("one write decided two ways");
    return 0;
}
