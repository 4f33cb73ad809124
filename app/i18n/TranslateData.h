#pragma once

#include "engine/assets/Asset.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/services/SystemLanguage.h"

#include <optional>
#include <string>
#include <vector>

namespace Model {

// A translatable text: one entry per language, authored as a data asset.
class TranslateData : public Engine::Asset {
public:
    struct Data {
        Engine::SystemLanguage language = Engine::SystemLanguage::Unknown;
        // May hold rich-text markup and line breaks.
        std::string value;

        static void Describe(Engine::Fields<Data>& f);
    };

    std::vector<Data> values;

    // The text of the first entry for the current display language, or none: there is no
    // fallback to another language.
    std::optional<std::string> Value() const;
    // The same for a given language.
    std::optional<std::string> ValueFor(Engine::SystemLanguage language) const;

    static void Describe(Engine::Fields<TranslateData>& f);
};

}
