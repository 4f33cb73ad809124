#pragma once

#include "engine/scene/Fields.h"

#include <string_view>

namespace Engine {

// The device languages the runtime names. Data assets (translations) refer to these names.
enum class SystemLanguage {
    Unknown,
    English,
    Russian,
    Belarusian,
    Ukrainian,
    German,
    French,
    Spanish,
    Italian,
    Portuguese,
    Polish,
    Turkish,
    Chinese,
    Japanese,
    Korean,
    Arabic,
    Kazakh,
};

// The language of a lower-case ISO 639-1 code ("ru"); Unknown for codes not listed.
SystemLanguage SystemLanguageFromCode(std::string_view code);

}

KELVARA_ENUM_NAMES(Engine::SystemLanguage, "Unknown", "English", "Russian", "Belarusian", "Ukrainian", "German", "French", "Spanish",
    "Italian", "Portuguese", "Polish", "Turkish", "Chinese", "Japanese", "Korean", "Arabic", "Kazakh")
