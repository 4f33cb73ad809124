// libFuzzer target for the players server's estimate of a request body's tree: any text is
// counted without a fault and within 96 bytes a byte (the bound the server reserves for small
// bodies without counting them), and for a text that parses the estimate is never below one node
// for each value of the tree that nlohmann::json builds from it, so that a body cannot slip past
// the memory budget by looking smaller than its tree.

#include "server/JsonMemoryEstimate.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

using nlohmann::json;

namespace {

size_t Values(const json& root)
{
    size_t count = 0;
    std::vector<const json*> open { &root };
    while (!open.empty()) {
        const json* value = open.back();
        open.pop_back();
        ++count;
        if (value->is_structured()) {
            for (const auto& child : *value)
                open.push_back(&child);
        }
    }
    return count;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t estimate = Server::JsonMemoryEstimate::Of(text);
    if (estimate < sizeof(json)) {
        std::fprintf(stderr, "json memory fuzz: an estimate below one node\n");
        std::abort();
    }
    if (estimate > sizeof(json) + 96 * size) {
        std::fprintf(stderr, "json memory fuzz: %zu bytes estimated for %zu bytes of text\n", estimate, size);
        std::abort();
    }
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded())
        return 0;
    if (estimate < Values(parsed) * sizeof(json)) {
        std::fprintf(stderr, "json memory fuzz: %zu bytes estimated for %zu values\n", estimate, Values(parsed));
        std::abort();
    }
    return 0;
}
