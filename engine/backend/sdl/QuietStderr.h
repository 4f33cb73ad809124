#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace Engine::Sdl {

// Silences the process's stderr while it lives. The libraries behind SDL print their own noise
// when probing fails ("ALSA lib ..." without a sound device, a wayland complaint without a
// session); the failure is reported once, by us, instead.
class QuietStderr {
public:
    QuietStderr()
    {
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStderr()
    {
        if (saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved = -1;
};

}
