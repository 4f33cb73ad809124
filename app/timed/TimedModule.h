#pragma once

namespace TimedModule {

// Registers the timed test pages: the control pause test, the mouth-breath test and the
// standalone control pause page.
void RegisterTypes();

}
