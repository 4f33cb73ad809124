#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Server {

// Decodes %XX escapes once; "+" stays a plus sign (paths and REST queries are not form posts).
// None when an escape is malformed.
std::optional<std::string> PercentDecode(std::string_view text);

}
