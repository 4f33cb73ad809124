#include "app/community/PlayersTable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace {

// Reads a players table in one pass, keeping each top-level member's value as its own small JSON
// value in the order of the text. A table of thousands of players is never held as one object,
// whose sorted map and later lookups by key cost more than the reading itself.
// Records are order-keeping objects: with a handful of members a short list beats a tree.
using RecordJson = nlohmann::ordered_json;

class TableReader : public nlohmann::json_sax<RecordJson> {
public:
    struct Member {
        std::string key;
        RecordJson value;
    };
    // The members in the order of their first appearance, each with its last value.
    std::vector<Member> members;
    // The type of the whole answer when it is not an object (a table is one).
    std::optional<RecordJson::value_t> otherType;

    bool null() override { return Put(nullptr); }
    bool boolean(bool value) override { return Put(value); }
    bool number_integer(number_integer_t value) override { return Put(value); }
    bool number_unsigned(number_unsigned_t value) override { return Put(value); }
    bool number_float(number_float_t value, const string_t&) override { return Put(value); }
    // Copied, not moved: the lexer keeps reusing the text's buffer for the next token.
    bool string(string_t& value) override { return Put(value); }
    bool binary(binary_t& value) override { return Put(RecordJson::binary(value)); }

    bool start_object(std::size_t) override { return Open(RecordJson::object()); }
    bool start_array(std::size_t) override { return Open(RecordJson::array()); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    bool key(string_t& value) override
    {
        if (open.empty())
            topKey = value;
        else
            innerKey = value;
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    bool Put(RecordJson value)
    {
        if (!inTable) {
            if (!otherType && !ignoredDepth)
                otherType = value.type();
            return true;
        }
        if (ignoredDepth)
            return true;
        if (open.empty()) {
            Store(std::move(value));
            return true;
        }
        RecordJson& parent = *open.back();
        if (parent.is_array())
            parent.push_back(std::move(value));
        else
            parent[innerKey] = std::move(value);
        return true;
    }

    bool Open(RecordJson container)
    {
        if (!inTable) {
            // The answer itself: only an object is a table; anything else is read to its end
            // to tell an unreadable text from a readable one of the wrong kind.
            if (!otherType && !ignoredDepth && container.is_object()) {
                inTable = true;
                return true;
            }
            if (!otherType && !ignoredDepth)
                otherType = container.type();
            ++ignoredDepth;
            return true;
        }
        if (open.empty()) {
            current = std::move(container);
            open.push_back(&current);
            return true;
        }
        RecordJson& parent = *open.back();
        // Pointers to open containers stay valid: a container only grows while it is the innermost
        // open one.
        if (parent.is_array()) {
            parent.push_back(std::move(container));
            open.push_back(&parent.back());
        } else {
            RecordJson& slot = parent[innerKey];
            slot = std::move(container);
            open.push_back(&slot);
        }
        return true;
    }

    bool Close()
    {
        if (!inTable) {
            --ignoredDepth;
            return true;
        }
        if (open.empty()) {
            inTable = false;
            return true;
        }
        open.pop_back();
        if (open.empty())
            Store(std::move(current));
        return true;
    }

    void Store(RecordJson value)
    {
        auto [slot, fresh] = slots.try_emplace(topKey, members.size());
        if (fresh)
            members.push_back({ topKey, std::move(value) });
        else
            members[slot->second].value = std::move(value);
    }

    bool inTable = false;
    int ignoredDepth = 0;
    std::string topKey;
    std::string innerKey;
    RecordJson current;
    std::vector<RecordJson*> open;
    std::unordered_map<std::string, std::size_t> slots;
};

}

Engine::Result<PlayersTable::Contents> PlayersTable::Parse(std::string_view text)
{
    TableReader reader;
    if (!RecordJson::sax_parse(text, &reader))
        return Engine::MakeError("the answer is not JSON");
    // The database answers null for a location that holds nothing: a table without players.
    if (reader.otherType == RecordJson::value_t::null)
        return Contents {};
    if (reader.otherType)
        return Engine::MakeError("the answer holds no table of players, got " + std::string(RecordJson(*reader.otherType).type_name()));
    Contents contents;
    contents.records.reserve(reader.members.size());
    // A repeated member counts once, at its first place, with its last value.
    for (auto& member : reader.members) {
        auto record = UserData::FromJson(member.value);
        if (!record) {
            contents.skipped.push_back({ member.key, record.GetError().message });
            continue;
        }
        contents.records.push_back(std::move(*record));
    }
    std::stable_sort(contents.records.begin(), contents.records.end(), [](const UserData& a, const UserData& b) { return a.time > b.time; });
    return contents;
}

std::vector<UserData> PlayersTable::Page(std::vector<UserData> records, std::optional<float> atMost, const std::set<std::string>& shown, std::size_t limit)
{
    std::vector<UserData> page;
    for (auto& record : records) {
        if (page.size() >= limit)
            break;
        if ((atMost && record.time > *atMost) || shown.count(record.name))
            continue;
        page.push_back(std::move(record));
    }
    return page;
}
