#pragma once

#include "engine/core/Event.h"
#include "engine/scene/SceneObject.h"

#include <cassert>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace Engine {

// The types a scene reference may name: an object, its rectangle, or a component.
template<typename T>
concept SceneReferable = std::is_same_v<std::remove_cv_t<T>, SceneObject> || std::is_same_v<std::remove_cv_t<T>, RectTransform> || std::is_base_of_v<Component, T>;

// A weak link to a scene object, a rectangle or a component. It keeps the target's life token
// beside the pointer and reads as none once the target has been freed (at the end of the frame
// it was destroyed in), so a reference never leads to freed memory. A rectangle lives as long as
// its object. Reference fields of components are declared as Ref.
template<typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) { }
    Ref(T* target)
        : target(target)
    {
        if (target)
            token = TokenOf(*target);
    }
    Ref(T& target)
        : Ref(&target)
    {
    }
    // A reference to a derived type converts to one to its base.
    template<typename U>
    requires(!std::is_same_v<U, T> && std::is_convertible_v<U*, T*>)
        Ref(const Ref<U>& other)
        : target(other.get())
        , token(other.Token())
    {
    }

    // The target, or none when it was never set or has been freed.
    T* get() const { return token.expired() ? nullptr : target; }
    T* operator->() const
    {
        T* live = get();
        assert(live && "Engine::Ref::operator->(): the reference is empty or its target is gone");
        return live;
    }
    T& operator*() const { return *operator->(); }
    explicit operator bool() const { return get() != nullptr; }

    void reset() { *this = nullptr; }
    const LifeToken& Token() const { return token; }

    friend bool operator==(const Ref& ref, std::nullptr_t) { return ref.get() == nullptr; }
    template<typename U>
    friend bool operator==(const Ref& ref, const U* pointer)
    {
        return ref.get() == pointer;
    }
    template<typename U>
    friend bool operator==(const Ref& ref, const Ref<U>& other)
    {
        return ref.get() == other.get();
    }

private:
    static LifeToken TokenOf(const T& live)
    {
        static_assert(SceneReferable<T>, "Engine::Ref<T>: T is a SceneObject, a RectTransform or a Component type");
        if constexpr (std::is_same_v<std::remove_cv_t<T>, RectTransform>)
            return live.Owner() ? live.Owner()->GetLifeToken() : LifeToken();
        else
            return live.GetLifeToken();
    }

    T* target = nullptr;
    LifeToken token;
};

// The targets of a list of references that are still there, in list order: walking a list
// this way never meets a freed target.
template<typename T>
std::vector<T*> Live(const std::vector<Ref<T>>& refs)
{
    std::vector<T*> live;
    live.reserve(refs.size());
    for (auto& ref : refs) {
        if (T* target = ref.get())
            live.push_back(target);
    }
    return live;
}

}
