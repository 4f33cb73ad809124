#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Engine {

// The JSON value of scene, asset and record files: objects keep the order they were written in.
// This header only declares it; a file that builds or reads values includes <nlohmann/json.hpp>.
using Json = nlohmann::ordered_json;

}
