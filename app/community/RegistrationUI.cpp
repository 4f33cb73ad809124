/*
 * Runs one registration attempt from the typed text to the stored profile name. Registration
 * normalises and tests the name, then asks the table for it; only an answer without a record leads
 * on to PostToDatabase. Both requests finish later, so their callbacks hold a Ref to the dialog
 * and test it before touching any of its members. The loading group is shown before the first
 * request and hidden on every path that ends the attempt while the dialog exists.
 */
#include "app/community/RegistrationUI.h"

#include "app/community/NetworkController.h"
#include "app/community/PlayersClient.h"
#include "app/shell/Dialog.h"
#include "app/shell/UIVisibility.h"
#include "app/store/SaveUserController.h"
#include "engine/core/Log.h"
#include "engine/core/Utf8.h"
#include "engine/scene/Fields.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

#include <algorithm>

using Controller::Save::SaveUserController;

void RegistrationUI::Describe(Engine::Fields<RegistrationUI>& f)
{
    f.Field("nameValue", &RegistrationUI::nameValue)
        .Field("validation", &RegistrationUI::validation)
        .Field("loading", &RegistrationUI::loading)
        .Field("error", &RegistrationUI::error)
        .Operation("Registration", &RegistrationUI::Registration)
        .Operation("LoadingStatus", &RegistrationUI::LoadingStatus);
}

std::string RegistrationUI::Normalize(std::string_view text)
{
    // "Anna Lee" becomes "annalee", so spellings that differ only in case or spaces lead to the
    // same record. Tabs and other control characters stay in and are refused by IsAcceptable.
    std::string name = Engine::Utf8::ToLower(text);
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

bool RegistrationUI::IsAcceptable(std::string_view name)
{
    // An empty name counts as blank too, because all_of is true for an empty range.
    bool blank = std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    if (blank)
        return false;
    // Characters the database refuses in a key: the name is the key of the player's record.
    bool refused = std::any_of(name.begin(), name.end(), [](char c) {
        // Where char is signed, the bytes of non-Latin letters are negative and would pass for
        // control characters below 32 without this cast.
        auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127 || std::string_view(".$#[]/").find(c) != std::string_view::npos;
    });
    // Counted in UTF-16 units, not bytes: four Cyrillic letters take 8 bytes but count as 4, while
    // an emoji outside the basic plane counts as 2.
    std::size_t length = Engine::Utf8::Utf16Length(name);
    return !refused && length >= 4 && length <= 16;
}

bool RegistrationUI::CheckValidation()
{
    bool refused = !IsAcceptable(playerName);
    if (validation)
        validation->Object().SetActive(refused);
    return refused;
}

void RegistrationUI::LoadingStatus(bool flag) { Core::UIVisibility::State(loading, flag); }

void RegistrationUI::ShowError(bool visible)
{
    if (error)
        error->Object().SetActive(visible);
}

void RegistrationUI::Registration()
{
    playerName = Normalize(nameValue ? nameValue->GetText() : std::string());
    ShowError(false);
    if (CheckValidation())
        return;
    Core::UIVisibility::State(loading, true);
    Engine::Ref<RegistrationUI> self(this);
    // The request works with its own copy, since another attempt may change playerName before the
    // answer arrives. The callback puts the copy back for PostToDatabase.
    std::string name = playerName;
    PlayersClient::ReadPlayer(
        name, false,
        [self, name](const PlayersClient::PlayerRead& read) {
            if (!self)
                return;
            // A taken name shows the same message as an unacceptable one. The error text stays for
            // requests that failed.
            if (read.record) {
                if (self->validation)
                    self->validation->Object().SetActive(true);
                Core::UIVisibility::State(self->loading, false);
                return;
            }
            self->playerName = name;
            self->PostToDatabase();
        },
        [self](const std::string& message) {
            Engine::Log::Warning("The players table cannot be reached: " + message);
            if (self)
                self->Finish(true);
        });
}

void RegistrationUI::PostToDatabase()
{
    UserData record(playerName);
    Engine::Ref<RegistrationUI> self(this);
    PlayersClient::WritePlayer(
        record.name, record, std::nullopt,
        [self, name = record.name] {
            // The profile takes the name only once the table holds the record.
            SaveUserController::UpdateUserName(name);
            // The profile is updated before this test, so a player whose record was written is
            // registered even if the dialog is gone by now.
            if (!self)
                return;
            // UpdateList opens the registration again when the profile has no name, so it has to
            // come after UpdateUserName.
            if (auto* list = self->Object().GetScene().FindObjectOfType<NetworkController>())
                list->UpdateList();
            if (auto* dialog = self->GetComponent<Core::Dialog>())
                dialog->Close();
            self->Finish(false);
        },
        [self](const std::string& message, bool) {
            Engine::Log::Warning("The new player cannot be written: " + message);
            if (self)
                self->Finish(true);
        });
}

void RegistrationUI::Finish(bool failed)
{
    ShowError(failed);
    Core::UIVisibility::State(loading, false);
}
