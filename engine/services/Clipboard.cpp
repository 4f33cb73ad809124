/*
 * Routes text to the installed system hooks, or to a string in process-wide state where a hook is
 * empty; set and get are tested separately, and calls take no lock.
 */
#include "engine/services/Clipboard.h"

namespace Engine {

namespace {

struct State {
    Clipboard::System system;
    std::string own;
};

State& Shared()
{
    static State state;
    return state;
}

}

void Clipboard::SetSystem(System system) { Shared().system = std::move(system); }

void Clipboard::SetText(const std::string& text)
{
    auto& state = Shared();
    if (state.system.set)
        state.system.set(text);
    else
        state.own = text;
}

std::string Clipboard::GetText()
{
    auto& state = Shared();
    if (state.system.get)
        return state.system.get().value_or("");
    return state.own;
}

}
