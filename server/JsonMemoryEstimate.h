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

    // The parts of a tree, for trees built by other means than parsing: an object's own
    // allocation, a member of an object with a key of `keyLength` bytes (its value's node
    // included), and the heap part of a string value of `length` bytes.
    static size_t Object();
    static size_t Member(size_t keyLength);
    static size_t String(size_t length);
};

}
