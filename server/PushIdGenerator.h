#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>

namespace Server {

// Makes the 20-character keys of added children: 8 characters of milliseconds since 1970, then
// 12 random ones, over an alphabet in byte order, so keys sort by creation. Keys made within one
// millisecond, or while the clock stands still or goes back, keep rising by counting up the
// random part. Thread-safe.
class PushIdGenerator {
public:
    PushIdGenerator();
    std::string Next();
    // The same, at a given time; for tests.
    std::string Next(int64_t milliseconds);

private:
    std::mutex mutex;
    std::mt19937_64 random;
    int64_t lastTime = -1;
    std::array<int, 12> lastRandom {};
};

}
