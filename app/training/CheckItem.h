#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

namespace Model {

// One numbered row of the day's checklist. The row template holds its tick mark hidden; a row is
// ticked by showing it and never unticked, rows are rebuilt instead.
class CheckItem : public Engine::Component {
public:
    // The tick mark, inactive until Ckeck().
    Engine::Ref<Engine::SceneObject> check;
    // The label with the row's number.
    Engine::Ref<Engine::Text> text;

    // Shows `index` in decimal.
    void SetNum(int index);
    // Shows the tick mark.
    void Ckeck();

    static void Describe(Engine::Fields<CheckItem>& f);
};

}
