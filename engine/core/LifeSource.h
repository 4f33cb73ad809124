#pragma once

#include "engine/core/Event.h"

#include <memory>

namespace Engine {

// The owner's side of LifeToken: every token handed out expires when the life ends. The shared
// state is made at the first request, so an owner that nothing links to (most rows of a long
// list) costs no allocation.
class LifeSource {
public:
    // An expired token once the life has ended.
    LifeToken Token() const
    {
        if (ended)
            return {};
        if (!state)
            state = std::make_shared<const char>(0);
        return state;
    }
    void End()
    {
        ended = true;
        state.reset();
    }
    bool Ended() const { return ended; }

private:
    mutable std::shared_ptr<const char> state;
    bool ended = false;
};

}
