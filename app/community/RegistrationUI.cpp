/*
 * Takes a typed name through a lookup and a write before the profile gets it. Registration
 * normalises and tests the text, then reads the table; a free name goes on to PostToDatabase, and
 * a write that ends in a conflict or without an answer goes to Confirm. The path ends in Succeed,
 * Taken or Fail, which switch the loading state off. The attempt's guid, carried through all
 * steps, tells this device's record from another player's under the same name.
 */
#include "app/community/RegistrationUI.h"

#include "app/community/NetworkController.h"
#include "app/community/PlayersClient.h"
#include "app/community/PlayersMessage.h"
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

#include <utf8proc.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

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
    std::string name = Engine::Utf8::ToLower(text);
    // Removing single bytes cannot split a character: in UTF-8 the byte 0x20 occurs only as the
    // space itself. "Anna Lee" becomes "annalee".
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    utf8proc_uint8_t* composed = nullptr;
    utf8proc_ssize_t length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(name.data()), utf8proc_ssize_t(name.size()), &composed,
        utf8proc_option_t(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    // The library allocates the result with malloc, so it is released with free. Ownership is
    // taken before the length is tested, so both returns release it.
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(composed, &std::free);
    // Only on running out of memory: ToLower has made the text well-formed.
    if (length < 0)
        return {};
    return std::string(reinterpret_cast<const char*>(composed), std::size_t(length));
}

bool RegistrationUI::IsAcceptable(std::string_view name)
{
    // An empty range satisfies all_of, so an empty name is refused here, including the one
    // Normalize returns on failure.
    bool blank = std::all_of(name.begin(), name.end(), [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    if (blank)
        return false;
    // Characters the database refuses in a key: the name is the key of the player's record.
    bool refused = std::any_of(name.begin(), name.end(), [](char c) {
        // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and the
        // test against 32 would refuse every name with a non-ASCII letter.
        auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127 || std::string_view(".$#[]/").find(c) != std::string_view::npos;
    });
    // A character beyond U+FFFF counts as two units: two of them reach the minimum of 4, nine make
    // 18 and are too long.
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

void RegistrationUI::Registration()
{
    playerName = Normalize(nameValue ? nameValue->GetText() : std::string());
    if (error)
        error->Hide();
    // True means refused. Nothing has been sent yet and the loading state is untouched, so there
    // is nothing to undo.
    if (CheckValidation())
        return;
    // Trying "anna" again keeps its guid, so a record left by the first try compares equal below;
    // another name gets a new guid.
    if (!attempt || attempt->name != playerName)
        attempt = UserData(playerName);
    Core::UIVisibility::State(loading, true);
    // The answer may arrive after the dialog is gone, so the callbacks hold a Ref and test it
    // before use.
    Engine::Ref<RegistrationUI> self(this);
    PlayersClient::ReadPlayer(
        playerName, true,
        [self, name = playerName](const PlayersClient::PlayerRead& read) {
            // A further attempt with another name replaces this one; the answer for the former
            // name is then dropped.
            if (!self || !self->attempt || self->attempt->name != name)
                return;
            // An equal guid means an earlier write of this attempt did land, so it succeeds
            // without a second write.
            if (read.record)
                return read.record->guid == self->attempt->guid ? self->Succeed() : self->Taken();
            self->conditional = read.etag.has_value();
            self->PostToDatabase();
        },
        [self](const PlayersFailure& failure) {
            if (self)
                self->Fail(failure);
        });
}

void RegistrationUI::PostToDatabase()
{
    if (!attempt || attempt->name != playerName)
        attempt = UserData(playerName);
    // Only while nothing is stored at the key: of two devices creating one name, one wins.
    std::optional<std::string> ifMatch;
    if (conditional)
        ifMatch = PlayersClient::NULL_ETAG;
    Engine::Ref<RegistrationUI> self(this);
    PlayersClient::WritePlayer(
        attempt->name, *attempt, ifMatch,
        [self] {
            if (self)
                self->Succeed();
        },
        [self](const PlayersFailure& failure) {
            if (!self)
                return;
            // The name was taken meanwhile, or the answer was lost on the way: the record says
            // which, and whether it is ours.
            if (failure.kind == PlayersFailure::Kind::Conflict || failure.kind == PlayersFailure::Kind::Unreachable)
                return self->Confirm(failure);
            self->Fail(failure);
        });
}

void RegistrationUI::Confirm(PlayersFailure failure)
{
    if (!attempt)
        return;
    Engine::Log::Warning("The new player's write is not confirmed, reading it back: " + failure.message);
    // A refusal without a record behind it is no answer the user can act on as a conflict.
    if (failure.kind == PlayersFailure::Kind::Conflict)
        failure.kind = PlayersFailure::Kind::ErrorAnswer;
    Engine::Ref<RegistrationUI> self(this);
    PlayersClient::ReadPlayer(
        attempt->name, false,
        [self, failure, name = attempt->name](const PlayersClient::PlayerRead& read) {
            if (!self || !self->attempt || self->attempt->name != name)
                return;
            if (!read.record)
                return self->Fail(failure);
            read.record->guid == self->attempt->guid ? self->Succeed() : self->Taken();
        },
        [self](const PlayersFailure& failure) {
            // This is the read's own failure, which is shown in place of the write's.
            if (self)
                self->Fail(failure);
        });
}

void RegistrationUI::Succeed()
{
    if (!attempt)
        return;
    // The profile takes the name only once the table holds the record.
    std::string name = attempt->name;
    // The name is copied out first because the reset destroys it. A late answer for this attempt
    // then finds none and does nothing.
    attempt.reset();
    SaveUserController::UpdateUserName(name);
    if (auto* list = Object().GetScene().FindObjectOfType<NetworkController>())
        list->UpdateList();
    if (auto* dialog = GetComponent<Core::Dialog>())
        dialog->Close();
    Core::UIVisibility::State(loading, false);
}

void RegistrationUI::Taken()
{
    // A taken name shows the same message as an unacceptable one. The attempt stays, so repeating
    // the name keeps its guid.
    if (validation)
        validation->Object().SetActive(true);
    Core::UIVisibility::State(loading, false);
}

void RegistrationUI::Fail(const PlayersFailure& failure)
{
    Engine::Log::Warning("The new player cannot be registered: " + failure.message);
    if (error)
        error->Show(failure.kind);
    Core::UIVisibility::State(loading, false);
}
