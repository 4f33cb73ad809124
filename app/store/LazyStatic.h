#pragma once

#include <cassert>
#include <cstddef>
#include <optional>
#include <utility>

namespace Controller::Save {

// A process-wide value of a static class that is set up on its first use. Reading it (`*`, `->`,
// Get(), a range-for or an index) runs the owner's set-up once, which stores the value with Set().
// Meant for the frame thread: the set-up reads files and is not guarded against other threads.
//
//     static inline LazyStatic<std::vector<Training>> List { &SaveTrainingController::SetUp };
//     for (auto& training : SaveTrainingController::List) ...
//     SaveUserController::Model->experience
template<typename T>
class LazyStatic {
public:
    using SetUp = void (*)();

    constexpr explicit LazyStatic(SetUp setUp)
        : setUp(setUp) { }
    LazyStatic(const LazyStatic&) = delete;
    LazyStatic& operator=(const LazyStatic&) = delete;

    T& Get()
    {
        if (!value)
            setUp();
        assert(value && "Controller::Save::LazyStatic::Get(): the set-up stored no value");
        return *value;
    }
    T& operator*() { return Get(); }
    T* operator->() { return &Get(); }
    operator T&() { return Get(); }

    // Container access for the record lists.
    auto begin() { return Get().begin(); }
    auto end() { return Get().end(); }
    auto size() { return Get().size(); }
    auto empty() { return Get().empty(); }
    decltype(auto) operator[](std::size_t index) { return Get()[index]; }

    // Whether the set-up has run (or a value was stored) since the last Reset().
    bool IsSet() const { return value.has_value(); }
    // Stores the value without running the set-up; used by the set-up itself and by tests that
    // provide their own (a level catalogue, say).
    T& Set(T newValue)
    {
        value = std::move(newValue);
        return *value;
    }
    // Drops the value, so that the next use runs the set-up again (tests only).
    void Reset() { value.reset(); }

private:
    SetUp setUp;
    std::optional<T> value;
};

}
