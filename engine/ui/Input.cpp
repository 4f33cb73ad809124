/*
 * Keeps one bit per key, so repeated reports count once until EndFrame clears them all.
 */
#include "engine/ui/Input.h"

#include <bitset>

namespace Engine {

namespace {

std::bitset<16> downThisFrame;

}

bool Input::GetKeyDown(Key key) { return downThisFrame.test(std::size_t(key)); }
void Input::ReportKeyDown(Key key) { downThisFrame.set(std::size_t(key)); }

void Input::EndFrame()
{
    downThisFrame.reset();
}

}
