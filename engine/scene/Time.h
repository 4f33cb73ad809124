#pragma once

#include <cstdint>

namespace Engine {

// The frame clock. deltaTime is the elapsed time of the last frame in seconds, as the frame loop
// set it before the frame's updates.
struct Time {
    static inline float deltaTime = 0;
    static inline double time = 0;
    static inline std::int64_t frameCount = 0;
};

}
