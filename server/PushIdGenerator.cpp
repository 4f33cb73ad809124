/*
 * Turns a clock reading and twelve stored base-64 digits into keys, under one lock because a key
 * may depend on the one before.
 */
#include "server/PushIdGenerator.h"

#include <chrono>

namespace Server {

namespace {

constexpr char ALPHABET[] = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

}

PushIdGenerator::PushIdGenerator()
    : random(std::random_device {}())
{
}

std::string PushIdGenerator::Next()
{
    using namespace std::chrono;
    return Next(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

std::string PushIdGenerator::Next(int64_t milliseconds)
{
    std::lock_guard lock(mutex);
    if (milliseconds <= lastTime) {
        milliseconds = lastTime;
        int i = 11;
        // Counts up like an odometer: digits ending in 5, 63 become 6, 0.
        while (i >= 0 && lastRandom[i] == 63)
            lastRandom[i--] = 0;
        if (i >= 0) {
            ++lastRandom[i];
        } else {
            // All 12 characters ran over within one millisecond; move on to the next one.
            milliseconds = ++lastTime;
        }
    } else {
        for (int& digit : lastRandom)
            digit = int(random() % 64);
    }
    lastTime = milliseconds;

    std::string key(20, '-');
    int64_t time = milliseconds;
    // Filled from the last place, so the most significant digit comes first and byte order follows
    // time: 65 is 1 * 64 + 1 and ends in "00".
    for (int i = 7; i >= 0; --i) {
        key[i] = ALPHABET[time % 64];
        time /= 64;
    }
    for (int i = 0; i < 12; ++i)
        key[8 + i] = ALPHABET[lastRandom[i]];
    return key;
}

}
