#pragma once

namespace Engine {

enum class Key { Escape, Space, Backspace, Enter, Tab, BackTab, Left, Right, Up, Down };

// Keys that went down during the current frame. Front ends and scripts report them before the
// frame's updates; the frame loop forgets them after the frame.
class Input {
public:
    static bool GetKeyDown(Key key);
    // True for the first caller in the frame the key went down: what handles the back key takes it,
    // so that a fallback (going back a page) runs only when nothing else did.
    static bool TakeKeyDown(Key key);
    static void ReportKeyDown(Key key);
    static void EndFrame();
};

}
