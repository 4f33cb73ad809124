#include "app/community/NetworkController.h"

#include "app/community/PlayersClient.h"
#include "app/community/UserItem.h"
#include "app/shell/Dialog.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/VirtualList.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <unordered_map>

using Controller::Save::SaveUserController;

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

void NetworkController::Describe(Engine::Fields<NetworkController>& f)
{
    f.Field("rect", &NetworkController::rect)
        .Field("item", &NetworkController::item)
        .Field("registration", &NetworkController::registration)
        .Operation("UpdateList", &NetworkController::UpdateList)
        .Operation("LoadList", &NetworkController::LoadList)
        .Operation("SetLike", &NetworkController::SetLike);
}

void NetworkController::UpdateList()
{
    if (!SaveUserController::Model->name && registration)
        registration->Open();
    LoadList();
}

void NetworkController::LoadList()
{
    Engine::Ref<NetworkController> self(this);
    PlayersClient::ReadTable(
        [self](const std::string& text) {
            auto records = ParseTable(text);
            if (!records)
                return Engine::Log::Error("The players table cannot be read: " + records.GetError().message);
            if (self)
                self->Show(std::move(*records));
        },
        [](const std::string& message) { Engine::Log::Error("The players table cannot be read: " + message); });
}

Engine::Result<std::vector<UserData>> NetworkController::ParseTable(std::string_view text)
{
    TableReader reader;
    if (!RecordJson::sax_parse(text, &reader))
        return Engine::MakeError("the answer is not JSON");
    // The database answers null for a location that holds nothing: a table without players.
    if (reader.otherType == RecordJson::value_t::null)
        return std::vector<UserData> {};
    if (reader.otherType)
        return Engine::MakeError("the answer holds no table of players, got " + std::string(RecordJson(*reader.otherType).type_name()));
    std::vector<UserData> records;
    records.reserve(reader.members.size());
    // A repeated member counts once, at its first place, with its last value.
    for (auto& member : reader.members) {
        auto record = UserData::FromJson(member.value);
        if (!record)
            return Engine::MakeError("player \"" + member.key + "\": " + record.GetError().message);
        records.push_back(std::move(*record));
    }
    std::stable_sort(records.begin(), records.end(), [](const UserData& a, const UserData& b) { return a.time > b.time; });
    return records;
}

Engine::VirtualList* NetworkController::List() const { return dynamic_cast<Engine::VirtualList*>(rect.get()); }

void NetworkController::InitializationOfList(const std::vector<UserData>& data) { Show(data); }

void NetworkController::Show(std::vector<UserData> data)
{
    users.clear();
    if (!rect || !rect->content || !item)
        return;
    records = std::move(data);
    colors.clear();
    // Drawn in the order the rows were always made, one colour per player, whether or not the
    // player's row ever comes into view.
    if (item->mainCircle) {
        colors.reserve(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            colors.push_back(Model::UserItem::AvatarColor());
    }
    if (auto* list = List()) {
        Engine::Ref<NetworkController> self(this);
        list->Show({ &item->Object(), records.size(), [self](std::size_t index) { return self ? self->records[index].name : std::string(); },
            [self](Engine::SceneObject& row, std::size_t index) {
                if (auto* user = row.GetComponent<Model::UserItem>(); user && self)
                    self->BindRow(*user, index);
            },
            {} });
        return;
    }
    Engine::SceneObject& content = *rect->content->Owner();
    Engine::Scene& scene = content.GetScene();
    for (auto& child : content.Children())
        scene.Destroy(*child);
    for (std::size_t i = 0; i < records.size(); ++i) {
        Model::UserItem& row = scene.Instantiate(*item, content);
        row.Object().name = records[i].name;
        row.Object().SetActive(true);
        BindRow(row, i);
        users.emplace_back(row);
    }
}

void NetworkController::BindRow(Model::UserItem& row, std::size_t index) const
{
    row.Bind(records[index], index < colors.size() ? std::optional<Engine::Color>(colors[index]) : std::nullopt);
}

Model::UserItem* NetworkController::RowOf(std::size_t index) const
{
    if (auto* list = List()) {
        auto* row = list->RowAt(index);
        return row ? row->GetComponent<Model::UserItem>() : nullptr;
    }
    return index < users.size() ? users[index].get() : nullptr;
}

void NetworkController::SetLike()
{
    const auto& name = SaveUserController::Model->name;
    if (!name || name->empty())
        return;
    Engine::Ref<NetworkController> self(this);
    PlayersClient::UpdatePlayer(
        *name, [](UserData& record) { ++record.likes; },
        [self](const UserData& record) {
            if (!self)
                return;
            for (std::size_t i = 0; i < self->records.size(); ++i) {
                if (self->records[i].guid != record.guid)
                    continue;
                // What the description shows, for the row and for a later bind of it.
                self->records[i].likes = record.likes;
                self->records[i].time = record.time;
                if (auto* row = self->RowOf(i))
                    row->UpdateData(record);
                break;
            }
        });
}
