#include "app/core/PushUpBreathData.h"

namespace Model {

void PushUpBreathData::Describe(Engine::Fields<PushUpBreathData>& f)
{
    DescribeLengths(f);
}

}
