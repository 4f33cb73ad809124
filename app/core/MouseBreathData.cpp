#include "app/core/MouseBreathData.h"

namespace Model {

void MouseBreathData::Describe(Engine::Fields<MouseBreathData>& f)
{
    f.Field("time", &MouseBreathData::time);
}

}
