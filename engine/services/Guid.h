#pragma once

#include <string>
#include <string_view>

namespace Engine {

// Random identifiers for record files and player records.
class Guid {
public:
    // A new random version-4 GUID as 36 lower-case characters: 8-4-4-4-12 hex digits and hyphens.
    // Drawn from the system's random source, independent of Random::Seed.
    static std::string NewGuid();
    // True when `text` has that form (any version, lower- or upper-case digits).
    static bool IsGuid(std::string_view text);
};

}
