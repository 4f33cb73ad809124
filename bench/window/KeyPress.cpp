// Loaded into an unchanged kelvara with LD_PRELOAD, this presses keys in its window at given
// moments, as a user would, so that a benchmark can start a training in a window that has no
// other input (SDL's offscreen driver). KELVARA_BENCH_KEYS lists "seconds:key" pairs separated
// by commas, counted from the window's first look at its events; the keys are "space", "f11" and
// "escape".
#include <SDL.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// While presses are still to come, a waiting window is woken this often to take them.
constexpr int SLICE_MILLISECONDS = 20;

struct Press {
    double at = 0;
    SDL_Keycode key = SDLK_UNKNOWN;
};

std::vector<Press> ReadPresses()
{
    std::vector<Press> presses;
    const char* text = std::getenv("KELVARA_BENCH_KEYS");
    std::string list = text ? text : "";
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = std::min(list.find(',', start), list.size());
        std::string item = list.substr(start, end - start);
        start = end + 1;
        auto colon = item.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = item.substr(colon + 1);
        SDL_Keycode key = name == "space" ? SDLK_SPACE : name == "escape" ? SDLK_ESCAPE
            : name == "f11"                                               ? SDLK_F11
                                                                          : SDLK_UNKNOWN;
        if (key != SDLK_UNKNOWN)
            presses.push_back({ std::atof(item.substr(0, colon).c_str()), key });
    }
    return presses;
}

std::vector<Press>& Presses()
{
    static std::vector<Press> presses = ReadPresses();
    return presses;
}

// Queues the presses that are due; the window's own event calls deliver them.
void QueueDuePresses()
{
    static const Uint64 first = SDL_GetPerformanceCounter();
    double now = double(SDL_GetPerformanceCounter() - first) / double(SDL_GetPerformanceFrequency());
    auto& presses = Presses();
    for (auto it = presses.begin(); it != presses.end();) {
        if (now < it->at) {
            ++it;
            continue;
        }
        for (Uint32 type : { Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP) }) {
            SDL_Event event {};
            event.type = type;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.keysym.sym = it->key;
            event.key.keysym.scancode = SDL_GetScancodeFromKey(it->key);
            SDL_PushEvent(&event);
        }
        it = presses.erase(it);
    }
}

template<typename Function>
Function Next(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}

extern "C" {

int SDL_PollEvent(SDL_Event* event)
{
    static auto real = Next<int (*)(SDL_Event*)>("SDL_PollEvent");
    QueueDuePresses();
    return real(event);
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout)
{
    static auto real = Next<int (*)(SDL_Event*, int)>("SDL_WaitEventTimeout");
    QueueDuePresses();
    // A long wait is cut into short ones while presses are to come, so that they fall due on time.
    while (!Presses().empty() && (timeout < 0 || timeout > SLICE_MILLISECONDS)) {
        if (real(event, SLICE_MILLISECONDS))
            return 1;
        if (timeout > 0)
            timeout -= SLICE_MILLISECONDS;
        QueueDuePresses();
    }
    return real(event, timeout);
}

int SDL_WaitEvent(SDL_Event* event)
{
    return SDL_WaitEventTimeout(event, -1);
}
}
