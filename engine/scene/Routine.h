#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace Engine {

// A routine that runs across frames: a C++ coroutine returning Routine and awaiting
// WaitForEndOfFrame, NextFrame or WaitForSeconds. Started with Component::StartRoutine, it runs
// at once up to its first wait, and it is resumed by the frame loop after the frame's updates.
class Routine {
public:
    struct promise_type {
        std::int64_t resumeFrame = 0;
        double resumeTime = 0;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() { }
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle handle)
        : handle(handle) { }
    Routine(Routine&& other) noexcept
        : handle(std::exchange(other.handle, {})) { }
    Routine& operator=(Routine&& other) noexcept
    {
        if (this != &other) {
            if (handle)
                handle.destroy();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    ~Routine()
    {
        if (handle)
            handle.destroy();
    }

    Handle Release() { return std::exchange(handle, {}); }

private:
    Handle handle;
};

// Resumes at the end of the current frame, after every update.
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept;
    void await_resume() const noexcept { }
};

// Resumes at the end of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept;
    void await_resume() const noexcept { }
};

// Resumes at the end of the first frame whose clock has passed the given simulated seconds.
struct WaitForSeconds {
    float seconds = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept;
    void await_resume() const noexcept { }
};

}
