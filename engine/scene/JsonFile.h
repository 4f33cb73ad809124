#pragma once

#include "engine/core/Result.h"
#include "engine/scene/TypeInfo.h"

// Its callers build and read the values it loads and dumps.
#include <nlohmann/json.hpp>

#include <filesystem>

namespace Engine {

// Reads the JSON files of the content folder (scenes and data assets): comments allowed, and a
// nesting limit, since copying or printing a value recurses once per level and a file of a
// million "[" would otherwise overflow the stack.
class JsonFile {
public:
    static constexpr int MAX_NESTING = 256;

    // The document of `file`; "cannot open FILE", "FILE: not valid JSON" or "FILE: nested too
    // deeply" otherwise.
    static Result<Json> Read(const std::filesystem::path& file);
    static Result<Json> Parse(std::string_view text, const std::string& name);
};

}
