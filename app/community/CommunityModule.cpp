/*
 * Registers the community scene components by name and hands the save controller a callback that
 * pushes the training total to the players table. Request addresses are built from
 * DatabaseManager::data when a request is made, so SetUp has to come before the first request but
 * may follow ConnectProfile.
 */
#include "app/community/CommunityModule.h"

#include "app/community/DatabaseManager.h"
#include "app/community/NetworkController.h"
#include "app/community/PlayersClient.h"
#include "app/community/PlayersMessage.h"
#include "app/community/RegistrationUI.h"
#include "app/community/UserItem.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"

namespace CommunityModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Model::UserItem>("UserItem");
    TypeRegistry::RegisterComponent<NetworkController>("NetworkController");
    TypeRegistry::RegisterComponent<RegistrationUI>("RegistrationUI");
    TypeRegistry::RegisterComponent<PlayersMessage>("PlayersMessage");
    ConnectProfile();
}

void ConnectProfile()
{
    using Controller::Save::SaveUserController;
    // The total is read when the record arrives, so trainings finished meanwhile are included.
    SaveUserController::UpdatePlayerTime = [](const std::string& playerName) {
        // Setting the total, not adding to it, gives the same result when UpdatePlayer has to
        // start over.
        PlayersClient::UpdatePlayer(
            playerName, [](UserData& record) { record.time = SaveUserController::Model->amountTrainingTime; },
            [](const PlayersClient::UpdateOutcome& outcome) {
                // A player without a record is not a failure and passes without a log line.
                if (outcome.failure)
                    Engine::Log::Warning("The training time is not stored in the players table: " + outcome.failure->message);
            });
    };
}

void SetUp(std::string playersBaseUrl) { DatabaseManager::data = std::move(playersBaseUrl); }

}
