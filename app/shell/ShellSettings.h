#pragma once

#include <string>

namespace Core {

// The build settings the shell uses unchanged: the support address, the other application's
// store page and the rewarded advert unit. The top of the application fills them from its
// settings file before the scene loads; the defaults serve tests.
struct ShellSettings {
    static inline std::string supportEmail = "support@kelvara.app";
    static inline std::string storeUrl = "https://kelvara.app/apps/companion";
    static inline std::string advertUnit = "kelvara-rewarded-test";
};

}
