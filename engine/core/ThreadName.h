#pragma once

#include <pthread.h>

#include <string>

namespace Engine {

// The longest thread name Linux keeps, in bytes, without the terminating zero.
inline constexpr std::size_t THREAD_NAME_MAX = 15;

// Names the calling thread, as debuggers, `top -H` and /proc/PID/task/TID/comm show it. A name
// longer than THREAD_NAME_MAX bytes is cut there, since the kernel refuses it whole otherwise.
// Header-only, so that the players server names its threads without linking the runtime.
inline void SetThreadName(const std::string& name)
{
    pthread_setname_np(pthread_self(), name.substr(0, THREAD_NAME_MAX).c_str());
}

}
