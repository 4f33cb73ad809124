#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace Engine {

// Expires when its owner (a component) is destroyed; events skip handlers whose owner is gone.
using LifeToken = std::weak_ptr<const void>;

// A binding authored in a scene file (target, operation, literal arguments). Opaque here; the
// scene module defines it so that Instantiate can copy bindings with their targets remapped.
struct PersistentCall;

// A multicast callback. Handlers run synchronously in subscription order; raising an event
// without handlers does nothing. Handlers appended while the event runs wait for the next raise.
// A callee may append to a caller's event passed by reference.
template<typename... Args>
class Event {
public:
    using Function = std::function<void(Args...)>;

    struct Handler {
        Function function;
        LifeToken owner;
        bool owned = false;
        std::shared_ptr<const PersistentCall> persistent;
    };

    // Appends a free handler (a lambda that outlives every component it touches).
    void operator+=(Function function) { handlers.push_back(Handler { std::move(function), {}, false, nullptr }); }

    // Appends a member operation of a component; it is called through its virtual slot and
    // skipped once the component is destroyed.
    template<typename T, typename R, typename... P>
    void Subscribe(T* owner, R (T::*operation)(P...))
    {
        Add(owner->GetLifeToken(), [owner, operation](Args... args) { (owner->*operation)(args...); });
    }

    // Appends a handler that is skipped once `owner` has expired.
    void Add(LifeToken owner, Function function) { handlers.push_back(Handler { std::move(function), std::move(owner), true, nullptr }); }

    // Appends a scene binding; the scene loader and Instantiate use this.
    void AddPersistent(std::shared_ptr<const PersistentCall> call, LifeToken owner, Function function)
    {
        handlers.push_back(Handler { std::move(function), std::move(owner), true, std::move(call) });
    }

    void Invoke(Args... args)
    {
        // A deque keeps references stable when a handler appends to this same event.
        std::size_t count = handlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            Handler& handler = handlers[i];
            if (handler.owned && handler.owner.expired())
                continue;
            handler.function(args...);
        }
    }

    bool HasSubscribers() const
    {
        for (auto& handler : handlers) {
            if (!handler.owned || !handler.owner.expired())
                return true;
        }
        return false;
    }

    std::size_t Count() const { return handlers.size(); }
    const std::deque<Handler>& Handlers() const { return handlers; }
    void Clear() { handlers.clear(); }

private:
    std::deque<Handler> handlers;
};

}
