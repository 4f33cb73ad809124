#pragma once

#include <string>

namespace CommunityModule {

// Registers the players list, its rows and the registration dialog, and connects the profile.
void RegisterTypes();
// Makes SaveUserController::AddTrainingTime push the new total to the player's record.
void ConnectProfile();
// Points the players table client at the database whose base URL is `playersBaseUrl` (empty:
// the table is unreachable). The one place that writes DatabaseManager::data.
void SetUp(std::string playersBaseUrl);

}
