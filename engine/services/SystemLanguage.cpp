/*
 * Maps a language code to its SystemLanguage value by searching a small constant table from the
 * top.
 */
#include "engine/services/SystemLanguage.h"

#include <utility>

namespace Engine {

SystemLanguage SystemLanguageFromCode(std::string_view code)
{
    static constexpr std::pair<std::string_view, SystemLanguage> codes[] = {
        { "en", SystemLanguage::English },
        { "ru", SystemLanguage::Russian },
        { "be", SystemLanguage::Belarusian },
        { "uk", SystemLanguage::Ukrainian },
        { "de", SystemLanguage::German },
        { "fr", SystemLanguage::French },
        { "es", SystemLanguage::Spanish },
        { "it", SystemLanguage::Italian },
        { "pt", SystemLanguage::Portuguese },
        { "pl", SystemLanguage::Polish },
        { "tr", SystemLanguage::Turkish },
        { "zh", SystemLanguage::Chinese },
        { "ja", SystemLanguage::Japanese },
        { "ko", SystemLanguage::Korean },
        { "ar", SystemLanguage::Arabic },
        { "kk", SystemLanguage::Kazakh },
    };
    for (auto& [name, language] : codes) {
        // The whole code must match, including case: "ru" gives Russian, while "RU" and "ru-RU"
        // fall through to Unknown. Callers holding a full locale name must cut it down first.
        if (name == code)
            return language;
    }
    return SystemLanguage::Unknown;
}

}
