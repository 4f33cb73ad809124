#pragma once

#include <string>

namespace Core {

// The build settings the code uses unchanged: where the players table lives, the support
// address, the other application's store page, the rewarded advert unit and the window's renderer. The top of the
// application builds one value for the run and hands it to each module's set-up; a test builds
// a default value and sets only the fields it looks at.
struct AppSettings {
    // "embedded" runs the players server inside the application, with its data in the data
    // directory; otherwise the base URL of a players database ("https://host/").
    std::string playersUrl = "embedded";
    std::string supportEmail;
    std::string storeUrl;
    std::string advertUnit;
    // Which of SDL's renderers the window draws with: "auto" (the GPU only when there is a real
    // one), "software" or "gpu".
    std::string renderer = "auto";
};

}
