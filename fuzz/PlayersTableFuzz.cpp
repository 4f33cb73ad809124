// libFuzzer target for the players table reader, which reads the database's answer in one
// streaming pass. Besides not crashing, it must give what reading the whole answer as one JSON
// value gives: no table from a text that is not JSON or not an object (null: no players), else one
// record per member at the member's first place with its last value, ordered by training time
// with equal times in the answer's order.

#include "app/community/PlayersTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "players table fuzz: %s: %.*s\n", what, int(std::min<std::size_t>(text.size(), 200)), text.data());
    std::abort();
}

bool Same(const UserData& a, const UserData& b)
{
    return a.name == b.name && a.guid == b.guid && a.likes == b.likes && (a.time == b.time || (a.time != a.time && b.time != b.time));
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto records = PlayersTable::Parse(text);
    auto whole = nlohmann::ordered_json::parse(text, nullptr, false);
    if (whole.is_discarded()) {
        if (records)
            Fail("a table from a text that is not JSON", text);
        return 0;
    }
    if (whole.is_null()) {
        if (!records || !records->empty())
            Fail("null is not an empty table", text);
        return 0;
    }
    std::vector<UserData> expected;
    bool readable = whole.is_object();
    for (auto& [key, value] : whole.items()) {
        auto record = readable ? UserData::FromJson(value) : Engine::Result<UserData>(Engine::MakeError("not a table"));
        if (!record) {
            readable = false;
            break;
        }
        expected.push_back(*record);
    }
    if (!readable) {
        if (records)
            Fail("a table from an answer that holds none", text);
        if (records.GetError().message.empty())
            Fail("a refusal without a message", text);
        return 0;
    }
    if (!records)
        Fail("a readable table refused", text);
    std::stable_sort(expected.begin(), expected.end(), [](const UserData& a, const UserData& b) { return a.time > b.time; });
    if (records->size() != expected.size() || !std::equal(records->begin(), records->end(), expected.begin(), Same))
        Fail("records other than the whole answer holds", text);
    return 0;
}
