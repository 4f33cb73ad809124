#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace Engine {

// A recoverable failure: a message for logs and users, written as a full sentence fragment
// ("cannot open Save/User/x.data: No such file or directory").
struct Error {
    std::string message;
};

// The value of an operation that may fail. Holds either a T or an Error; never throws.
template<typename T>
class [[nodiscard]] Result {
public:
    Result(T value)
        : state(std::in_place_index<0>, std::move(value)) { }
    Result(Error error)
        : state(std::in_place_index<1>, std::move(error)) { }

    bool HasValue() const { return state.index() == 0; }
    explicit operator bool() const { return HasValue(); }

    T& Value() &
    {
        assert(HasValue() && "Engine::Result::Value(): holds an error");
        return std::get<0>(state);
    }
    const T& Value() const&
    {
        assert(HasValue() && "Engine::Result::Value(): holds an error");
        return std::get<0>(state);
    }
    T&& Value() &&
    {
        assert(HasValue() && "Engine::Result::Value(): holds an error");
        return std::get<0>(std::move(state));
    }
    T& operator*() & { return Value(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Value(); }
    const T* operator->() const { return &Value(); }

    const Error& GetError() const
    {
        assert(!HasValue());
        return std::get<1>(state);
    }
    Error&& ReleaseError()
    {
        assert(!HasValue());
        return std::get<1>(std::move(state));
    }

private:
    std::variant<T, Error> state;
};

template<>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error)
        : error(std::move(error)), failed(true) { }

    bool HasValue() const { return !failed; }
    explicit operator bool() const { return HasValue(); }
    const Error& GetError() const
    {
        assert(failed);
        return error;
    }
    Error&& ReleaseError()
    {
        assert(failed);
        return std::move(error);
    }

private:
    Error error;
    bool failed = false;
};

inline Error MakeError(std::string message) { return Error { std::move(message) }; }

}

// Evaluates a Result expression and returns its error from the enclosing function when it failed;
// otherwise yields the value (for non-void results).
#define KELVARA_TRY(expr)                           \
    ({                                              \
        auto&& kelvaraTryResult = (expr);           \
        if (!kelvaraTryResult.HasValue())           \
            return kelvaraTryResult.ReleaseError(); \
        std::move(kelvaraTryResult).Value();        \
    })

#define KELVARA_TRY_VOID(expr)                      \
    do {                                            \
        auto&& kelvaraTryResult = (expr);           \
        if (!kelvaraTryResult.HasValue())           \
            return kelvaraTryResult.ReleaseError(); \
    } while (false)
