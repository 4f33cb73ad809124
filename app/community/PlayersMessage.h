#pragma once

#include "app/community/PlayersFailure.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

namespace Model {
class TranslateData;
}

// A label that tells the user why the players table gave no usable answer, in the current
// language: one text for each kind of failure. Its object is active only while it tells one.
class PlayersMessage : public Engine::Component {
public:
    // The table could not be reached.
    const Model::TranslateData* unreachable = nullptr;
    // The table answered with an error or with something it cannot use.
    const Model::TranslateData* answeredError = nullptr;
    // The table's access rules refused the request.
    const Model::TranslateData* refused = nullptr;

    // Puts the text for `kind` into the label on this object and shows the object. A conflict
    // is told as an error answer: callers that can resolve one never show it.
    void Show(PlayersFailure::Kind kind);
    void Hide();
    bool IsShown() const;

    static void Describe(Engine::Fields<PlayersMessage>& f);
};
