#pragma once

#include <functional>
#include <optional>
#include <string>

namespace Engine {

// The system's clipboard for text. The window installs the system's; without one (headless runs,
// tests) the clipboard is this process's own, so that a script can put text on it and check what
// the application copied. Frame thread only.
class Clipboard {
public:
    struct System {
        std::function<void(const std::string& text)> set;
        // None when the clipboard holds no text.
        std::function<std::optional<std::string>()> get;
    };
    // The system clipboard to use; an empty one restores the process's own.
    static void SetSystem(System system);

    static void SetText(const std::string& text);
    // The clipboard's text, empty when it holds none.
    static std::string GetText();
};

}
