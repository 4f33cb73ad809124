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

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>

using Controller::Save::SaveUserController;

namespace {

// The member names of the object that `text` (valid JSON) holds, in the order they are written.
std::vector<std::string> TopLevelKeys(std::string_view text)
{
    std::vector<std::string> keys;
    std::size_t i = text.find('{');
    if (i == std::string_view::npos)
        return keys;
    ++i;
    auto skipString = [&](std::size_t at) {
        // `at` is just after the opening quote; returns the index just after the closing one.
        while (at < text.size() && text[at] != '"')
            at += text[at] == '\\' ? 2 : 1;
        return at + 1;
    };
    int depth = 0;
    bool expectKey = true;
    while (i < text.size()) {
        char c = text[i];
        if (c == '"') {
            std::size_t end = skipString(i + 1);
            if (depth == 0 && expectKey) {
                std::string_view quoted = text.substr(i, end - i);
                if (quoted.find('\\') == std::string_view::npos)
                    keys.emplace_back(quoted.substr(1, quoted.size() - 2));
                else
                    keys.push_back(nlohmann::json::parse(quoted).get<std::string>());
                expectKey = false;
            }
            i = end;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        else if (c == ',' && depth == 0)
            expectKey = true;
        if (depth < 0)
            break;
        ++i;
    }
    return keys;
}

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
                self->InitializationOfList(*records);
        },
        [](const std::string& message) { Engine::Log::Error("The players table cannot be read: " + message); });
}

Engine::Result<std::vector<UserData>> NetworkController::ParseTable(std::string_view text)
{
    // A plain (sorted) object parses in n log n where an order-keeping one costs n squared for a
    // large table; the order of the answer's members is read from the text afterwards.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded())
        return Engine::MakeError("the answer is not JSON");
    if (!json.is_object())
        return Engine::MakeError("the answer holds no table of players, got " + std::string(json.type_name()));
    std::vector<std::string> keys = TopLevelKeys(text);
    std::vector<UserData> records;
    records.reserve(json.size());
    std::unordered_set<std::string_view> seen;
    for (auto& key : keys) {
        // A repeated member counts once, at its first place, with its last value.
        if (!seen.insert(key).second)
            continue;
        auto record = UserData::FromJson(json.at(key));
        if (!record)
            return Engine::MakeError("player \"" + key + "\": " + record.GetError().message);
        records.push_back(std::move(*record));
    }
    std::stable_sort(records.begin(), records.end(), [](const UserData& a, const UserData& b) { return a.time > b.time; });
    return records;
}

void NetworkController::InitializationOfList(const std::vector<UserData>& data)
{
    users.clear();
    if (!rect || !rect->content || !item)
        return;
    Engine::SceneObject& content = *rect->content->Owner();
    Engine::Scene& scene = content.GetScene();
    for (auto& child : content.Children())
        scene.Destroy(*child);
    for (auto& record : data) {
        Model::UserItem& row = scene.Instantiate(*item, content);
        row.Object().name = record.name;
        row.Object().SetActive(true);
        row.Initialization(record);
        users.emplace_back(row);
    }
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
            for (auto& row : self->users) {
                if (row && row->Data.guid == record.guid) {
                    row->UpdateData(record);
                    break;
                }
            }
        });
}
