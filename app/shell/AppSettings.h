#pragma once

#include <string>

namespace Core {

// The build settings the code uses unchanged: where the players table lives, the support
// address, the other application's store page, the rewarded advert unit, the window's renderer and the scale. The top of the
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
    // How much larger than at first everything shows, MIN_SCALE to MAX_SCALE: the window's size
    // in the desktop's units, and the pixels of headless screenshots. Drawing follows the
    // display's own pixel density on top of it.
    static constexpr float MIN_SCALE = 1;
    static constexpr float MAX_SCALE = 2;
    float scale = 1;
};

}
