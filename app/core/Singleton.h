#pragma once

#include "engine/scene/Singleton.h"

namespace Core {

// The application's single-instance components derive from the runtime's base under this name.
template<typename T>
using Singleton = Engine::Singleton<T>;

}
