#include "app/core/WalkBreathData.h"

namespace Model {

void WalkBreathData::Describe(Engine::Fields<WalkBreathData>& f)
{
    DescribeLengths(f);
}

}
