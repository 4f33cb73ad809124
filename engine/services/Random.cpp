#include "engine/services/Random.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace Engine {

namespace {

struct RandomState {
    std::mutex mutex;
    std::mt19937_64 generator { std::random_device {}() ^ (std::uint64_t(std::random_device {}()) << 32) };
};

RandomState& State()
{
    static RandomState state;
    return state;
}

std::uint64_t NextBits()
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    return state.generator();
}

}

float Random::Value()
{
    // 24 random bits over 2^24 - 1 steps reach both 0 and 1 exactly, at float resolution.
    constexpr std::uint64_t STEPS = (1u << 24) - 1;
    return float(double(NextBits() >> 40) / double(STEPS));
}

float Random::Range(float min, float max)
{
    float value = min + (max - min) * Value();
    // Rounding may step one unit past an end; the result must stay inside the range.
    return std::clamp(value, std::min(min, max), std::max(min, max));
}

int Random::Range(int min, int maxExclusive)
{
    if (maxExclusive <= min)
        return min;
    std::uint64_t span = std::uint64_t(std::int64_t(maxExclusive) - std::int64_t(min));
    // Rejecting the top partial block keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t bits = 0;
    do {
        bits = NextBits();
    } while (bits >= limit);
    return int(std::int64_t(min) + std::int64_t(bits % span));
}

void Random::Seed(std::uint64_t seed)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.generator.seed(seed);
}

}
