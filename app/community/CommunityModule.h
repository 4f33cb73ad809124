#pragma once

namespace CommunityModule {

// Registers the players list, its rows and the registration dialog, and connects the profile.
void RegisterTypes();
// Makes SaveUserController::AddTrainingTime push the new total to the player's record.
void ConnectProfile();

}
