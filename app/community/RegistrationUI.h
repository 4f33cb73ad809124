#pragma once

#include "app/community/PlayersFailure.h"
#include "app/community/UserData.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"

#include <optional>
#include <string>
#include <string_view>

namespace Engine {
class CanvasGroup;
class InputField;
class Text;
}
class PlayersMessage;

// The registration dialog's logic: the typed name is normalised and tested, then looked up in the
// players table; a free name is written as a new player with a conditional create (only while
// the key is still free, where the server offers ETags) and, once the write is acknowledged,
// stored in the profile. A table that cannot be reached, answers with an error or refuses says
// so and nothing is stored: only a successful answer that no record exists counts as a free
// name. A write whose answer was lost is recognised afterwards by the attempt's guid.
class RegistrationUI : public Engine::Component {
public:
    Engine::Ref<Engine::InputField> nameValue;
    // The validation message; the code only shows or hides its object.
    Engine::Ref<Engine::Text> validation;
    Engine::Ref<Engine::CanvasGroup> loading;
    // Why the table gave no usable answer (unreachable, an error answer, refused); hidden otherwise.
    Engine::Ref<PlayersMessage> error;
    // The normalised name of the last attempt.
    std::string playerName;

    // Starts an attempt with the field's text. Bound to the confirm button.
    void Registration();
    // True when playerName is NOT acceptable; shows the validation message then, hides it
    // otherwise.
    bool CheckValidation();
    void LoadingStatus(bool flag);
    // Writes the attempt's new player; on acknowledgement stores the name, reloads the list,
    // closes. A 412 or a lost answer is settled by reading the record back.
    void PostToDatabase();

    // Lower case, spaces (U+0020) removed, then canonically composed (NFC), so that a name and
    // its decomposed spelling are one key. Bytes that are not UTF-8 read as U+FFFD.
    static std::string Normalize(std::string_view text);
    // 4 to 16 UTF-16 code units, not blank, and nothing the database refuses in a key.
    static bool IsAcceptable(std::string_view name);

    static void Describe(Engine::Fields<RegistrationUI>& f);

private:
    // Reads the record back after a write whose outcome is not known: ours when it carries the
    // attempt's guid, taken when it carries another, else `failure` stands.
    void Confirm(PlayersFailure failure);
    void Succeed();
    void Taken();
    void Fail(const PlayersFailure& failure);

    // The record of the current attempt: kept while the same name is tried again, so that a
    // write which landed though its answer was lost is still this device's.
    std::optional<UserData> attempt;
    // The last read of the name came with an ETag: the server offers conditional writes.
    bool conditional = false;
};
