#include "app/community/NetworkController.h"

#include "app/community/PlayersClient.h"
#include "app/community/PlayersTable.h"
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

using Controller::Save::SaveUserController;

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

Engine::Result<std::vector<UserData>> NetworkController::ParseTable(std::string_view text) { return PlayersTable::Parse(text); }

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
