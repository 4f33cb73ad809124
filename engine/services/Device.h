#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Engine {

// What the runtime knows about the machine it runs on: the user's language, where the
// application keeps its files, the screen, and the system's URL opener. Everything is static
// and meant for the frame thread; the front end and the command line fill in the settings.
class Device {
public:
    // Sleep time-out value that keeps the screen on while the application runs.
    static constexpr int NEVER_SLEEP = -1;
    // Sleep time-out value that leaves screen dimming to the system's own setting (the default).
    static constexpr int SYSTEM_SETTING = -2;

    // The user's language as a lower-case ISO 639-1 code ("ru", "en"). Taken from the override
    // when one is set, else from the first non-empty of LC_ALL, LC_MESSAGES and LANG; "C",
    // "POSIX", an empty or malformed value give "en".
    static std::string SystemLanguage();
    // Sets the language that SystemLanguage() reports (the --lang option); accepts the same
    // forms as the environment ("ru", "ru_RU.UTF-8"). An empty text removes the override.
    static void SetLanguageOverride(std::string code);
    // Parses one locale value the way SystemLanguage() does ("uk_UA.UTF-8" gives "uk").
    static std::string LanguageFromLocale(std::string_view locale);

    // The application's persistent data directory: the one set with SetDataDirectory, else
    // $XDG_DATA_HOME/PRODUCT, else ~/.local/share/PRODUCT, where PRODUCT is the name given to
    // SetProductName (the running program's file name until one is given). It is not created here.
    static std::filesystem::path DataDirectory();
    // Replaces the data directory (the --data-dir option); an empty path returns to the default.
    static void SetDataDirectory(std::filesystem::path path);
    // Names the application's folder in the default data directory; the application sets it
    // once at start, before anything reads the data directory. Empty returns to the default.
    static void SetProductName(std::string name);

    // Asks the desktop to open `url` (xdg-open, started without a shell, the URL as one argument).
    // Returns once the opener is started; fails for an empty URL, a URL without a scheme, one
    // with control characters, or when the opener cannot be started.
    static Result<void> OpenURL(std::string_view url);
    // Tests install a hook that receives each accepted URL instead of starting the opener.
    // An empty function restores the real opener.
    using URLOpener = std::function<Result<void>(const std::string&)>;
    static void SetURLOpener(URLOpener opener);
    // The last URL that OpenURL accepted (whichever opener handled it), empty before the first.
    // Headless runs install an opener that only records, so scripts can check links.
    static std::string LastOpenedURL();
    // An opener that opens nothing: the link is only recorded in LastOpenedURL().
    static Result<void> RecordOnly(const std::string& url);

    // Percent-encodes the UTF-8 bytes of `text` for a URL. Letters, digits and - _ . ~ stay as
    // they are, a space becomes "+", every other byte becomes %XX with upper-case hex digits.
    static std::string EscapeURL(std::string_view text);

    // Brings the application's window forward (restored, raised, focused), from the frame
    // thread. The window front end installs how; without a window it only logs.
    static void RaiseWindow();
    using WindowRaiser = std::function<void()>;
    static void SetWindowRaiser(WindowRaiser raiser);

    // Width of the screen in pixels, as the front end reports it; 1080 until it does.
    static int ScreenWidth();
    static void SetScreenWidth(int width);

    // The screen sleep time-out in seconds, or NEVER_SLEEP, or SYSTEM_SETTING (the default).
    // The front end reads it and keeps the display awake accordingly.
    static int SleepTimeout();
    static void SetSleepTimeout(int timeout);
};

}
