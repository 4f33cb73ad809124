/*
 * Keeps two sets of bits indexed by key, those reported down and those already taken, and clears
 * both together at the end of the frame.
 */
#include "engine/ui/Input.h"

#include <bitset>

namespace Engine {

namespace {

std::bitset<16> downThisFrame;
std::bitset<16> taken;

}

bool Input::GetKeyDown(Key key) { return downThisFrame.test(std::size_t(key)); }
void Input::ReportKeyDown(Key key) { downThisFrame.set(std::size_t(key)); }
bool Input::TakeKeyDown(Key key)
{
    std::size_t bit = std::size_t(key);
    if (!downThisFrame.test(bit) || taken.test(bit))
        return false;
    taken.set(bit);
    return true;
}

void Input::EndFrame()
{
    downThisFrame.reset();
    taken.reset();
}

}
