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
                self->InitializationOfList(*records);
        },
        [](const std::string& message) { Engine::Log::Error("The players table cannot be read: " + message); });
}

Engine::Result<std::vector<UserData>> NetworkController::ParseTable(std::string_view text) { return PlayersTable::Parse(text); }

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
