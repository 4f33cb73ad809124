#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"

#include <string>
#include <string_view>

namespace Engine {
class CanvasGroup;
class InputField;
class Text;
}

// The registration dialog's logic: the typed name is normalised and tested, then looked up in the
// players table; a free name is written as a new player and, once the write is acknowledged,
// stored in the profile. A table that cannot be reached shows the error message and writes
// nothing: only a successful answer that no record exists counts as a free name.
class RegistrationUI : public Engine::Component {
public:
    Engine::Ref<Engine::InputField> nameValue;
    // The validation message; the code only shows or hides its object.
    Engine::Ref<Engine::Text> validation;
    Engine::Ref<Engine::CanvasGroup> loading;
    // "Cannot reach the players table": shown when a read or the write fails.
    Engine::Ref<Engine::Text> error;
    // The normalised name of the last attempt.
    std::string playerName;

    // Starts an attempt with the field's text. Bound to the confirm button.
    void Registration();
    // True when playerName is NOT acceptable; shows the validation message then, hides it
    // otherwise.
    bool CheckValidation();
    void LoadingStatus(bool flag);
    // Writes the new player; on acknowledgement stores the name, reloads the list, closes.
    void PostToDatabase();

    // Lower case, spaces (U+0020) removed.
    static std::string Normalize(std::string_view text);
    // 4 to 16 UTF-16 code units, not blank, and nothing the database refuses in a key.
    static bool IsAcceptable(std::string_view name);

    static void Describe(Engine::Fields<RegistrationUI>& f);

private:
    void ShowError(bool visible);
    void Finish(bool failed);
};
