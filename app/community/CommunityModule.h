#pragma once

namespace CommunityModule {

// Registers the players list, its rows and the registration dialog.
void RegisterTypes();

}
