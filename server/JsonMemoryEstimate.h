#pragma once

#include <cstddef>
#include <string_view>

namespace Server {

// How much memory the tree that nlohmann::json builds from a JSON text will take, from one pass
// over the text that builds nothing: a node per value, a map node per member, the heap part of
// every key and string longer than the short-string buffer, and the allocator's header and
// rounding of each allocation. Text that does not parse estimates what came before the error.
class JsonMemoryEstimate {
public:
    static size_t Of(std::string_view text);
};

}
