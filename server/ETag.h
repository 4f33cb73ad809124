#pragma once

#include <string>
#include <string_view>

namespace Server {

// The entity tag of a location: the base64 SHA-1 of the value's compact JSON, and "null_etag"
// for an empty location, as the hosted database gives them.
class ETag {
public:
    static std::string Of(std::string_view compactJson);
    // Compares an If-Match header with a tag; surrounding quotes are ignored.
    static bool Matches(std::string_view header, std::string_view tag);
};

}
