// libFuzzer target for the players table reader, which reads the database's answer in one
// streaming pass. Besides not crashing, it must give what reading the whole answer as one JSON
// value gives: no table from a text that is not JSON or not an object (null: no players), else one
// record per readable member at the member's first place with its last value, ordered by training
// time with equal times in the answer's order, and each unreadable member named once among the
// skipped, with a reason.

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
    auto table = PlayersTable::Parse(text);
    auto whole = nlohmann::ordered_json::parse(text, nullptr, false);
    if (whole.is_discarded()) {
        if (table)
            Fail("a table from a text that is not JSON", text);
        return 0;
    }
    if (whole.is_null()) {
        if (!table || !table->records.empty() || !table->skipped.empty())
            Fail("null is not an empty table", text);
        return 0;
    }
    if (!whole.is_object()) {
        if (table)
            Fail("a table from an answer that holds none", text);
        if (table.GetError().message.empty())
            Fail("a refusal without a message", text);
        return 0;
    }
    if (!table)
        Fail("an object refused as a table", text);
    std::vector<UserData> expected;
    std::vector<std::string> skipped;
    for (auto& [key, value] : whole.items()) {
        if (auto record = UserData::FromJson(value))
            expected.push_back(*record);
        else
            skipped.push_back(key);
    }
    std::stable_sort(expected.begin(), expected.end(), [](const UserData& a, const UserData& b) { return a.time > b.time; });
    if (table->records.size() != expected.size() || !std::equal(table->records.begin(), table->records.end(), expected.begin(), Same))
        Fail("records other than the whole answer holds", text);
    if (table->skipped.size() != skipped.size())
        Fail("skipped members other than the unreadable ones", text);
    for (std::size_t i = 0; i < skipped.size(); ++i) {
        if (table->skipped[i].key != skipped[i] || table->skipped[i].reason.empty())
            Fail("a skipped member misnamed or without a reason", text);
    }
    return 0;
}
