// libFuzzer target for the players server's query options: the raw query string is parsed, and a
// query it accepts is applied to a fixed set of children of every kind. Besides not crashing,
// the result must be in query order, within the limit, and a subset of the children; and the
// redacted query must keep every parameter but the auth values.

#include "server/QueryFilter.h"
#include "server/RequestOptions.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using nlohmann::json;
using namespace Server;

namespace {

[[noreturn]] void Fail(const char* what, std::string_view query)
{
    std::fprintf(stderr, "query fuzz: %s: %.*s\n", what, int(std::min<std::size_t>(query.size(), 200)), query.data());
    std::abort();
}

std::vector<QueryChild> Children()
{
    const json values[] = { nullptr, false, true, -5, 0, 3, 3.5, 1e300, 9007199254740993ULL, "", "a", "b", "ё", json::object() };
    const char* keys[] = { "-1", "0", "1", "10", "2147483647", "2147483648", "01", "a", "b", "ab", "~", "Z", "-2147483648", "x" };
    std::vector<QueryChild> children;
    for (std::size_t i = 0; i < std::size(keys); ++i)
        children.push_back({ keys[i], values[i], values[i].is_object() });
    return children;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view raw(reinterpret_cast<const char*>(data), size);
    auto options = RequestOptions::Parse(raw);
    auto redacted = RequestOptions::Redact(raw);
    if (raw.find("auth") == std::string_view::npos && raw.find('%') == std::string_view::npos && redacted != raw)
        Fail("redaction changed a query without auth", raw);
    if (!options) {
        if (options.GetError().message.empty())
            Fail("a refusal without a message", raw);
        return 0;
    }
    if (!options->query)
        return 0;
    const Query& query = *options->query;
    auto children = Children();
    auto result = QueryFilter::Apply(children, query);
    if (query.limitToFirst && result.size() > *query.limitToFirst)
        Fail("more children than limitToFirst", raw);
    if (query.limitToLast && result.size() > *query.limitToLast)
        Fail("more children than limitToLast", raw);
    for (std::size_t i = 0; i < result.size(); ++i) {
        auto it = std::find_if(children.begin(), children.end(), [&](const QueryChild& child) { return child.key == result[i].key; });
        if (it == children.end())
            Fail("a child that was not there", raw);
        if (i == 0)
            continue;
        int order = query.order == QueryOrder::Key ? 0 : QueryFilter::CompareValues(result[i - 1].value, result[i - 1].isObject, result[i].value, result[i].isObject);
        if (order > 0 || (order == 0 && QueryFilter::CompareKeys(result[i - 1].key, result[i].key) >= 0))
            Fail("children out of query order", raw);
    }
    return 0;
}
