#pragma once

#include "app/i18n/TranslateData.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

#include <string>

namespace Model {

// What the self-voicing calls a widget when the keyboard focus reaches it. A widget without one
// is called by its first visible label; icon buttons and fields name theirs here. Rows of lists
// set `text` and `state` as they are bound ("Level 7", "locked").
class SpokenLabel : public Engine::Component {
public:
    // The translated name; `text` wins when set.
    const TranslateData* data = nullptr;
    std::string text;
    // Said in place of the widget's kind ("button") when set.
    std::string state;
    // The label comes from the data a list row is bound to (its `text`, or its first label):
    // a row template has none of its own.
    bool bound = false;
    // The widget's own label shows a value, said after the name ("Unit, minutes").
    bool showsValue = false;

    // The name said: `text`, else the translation of `data`, else the widget's first label.
    std::string Label() const;

    static void Describe(Engine::Fields<SpokenLabel>& f);
};

}
