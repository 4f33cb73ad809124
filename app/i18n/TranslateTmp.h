#pragma once

#include "app/i18n/TranslateData.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

namespace Model {

// Fills the rich-text label on its object with a translated text at creation.
class TranslateTmp : public Engine::Component {
public:
    const TranslateData* data = nullptr;

    // Without a text asset the authored text stays; a missing translation empties the label.
    void Awake() override;

    static void Describe(Engine::Fields<TranslateTmp>& f);
};

}
