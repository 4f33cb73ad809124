#pragma once

namespace Engine {

enum class Key { Escape,
    Space,
    Backspace,
    Enter,
    Tab,
    BackTab,
    Left,
    Right,
    Up,
    Down };

// Keys that went down during the current frame. Front ends and scripts report them before the
// frame's updates; the frame loop forgets them after the frame.
class Input {
public:
    static bool GetKeyDown(Key key);
    static void ReportKeyDown(Key key);
    static void EndFrame();
};

}
