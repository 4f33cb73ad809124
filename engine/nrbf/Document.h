#pragma once

#include "engine/nrbf/Object.h"

#include <cstdint>
#include <unordered_map>

namespace Nrbf {

// One stream as the reader found it: the root id from the header and every object that carries
// an object id (string objects and class objects, nested ones included). Member values may be
// references into this table; the reader has checked that every reference has a target.
class Document {
public:
    std::int32_t rootId = 0;
    std::unordered_map<std::int32_t, Value> objects;

    // The root object, or null when the root id names no class object.
    const Object* Root() const;
    // `value` itself, or the object a reference points at; null for a reference without target.
    const Value* Resolve(const Value& value) const;
};

}
