/*
 * Looks up objects by id; the returned pointers are not owned and point into the document's table
 * or at the argument.
 */
#include "engine/nrbf/Document.h"

namespace Nrbf {

const Object* Document::Root() const
{
    auto found = objects.find(rootId);
    if (found == objects.end())
        return nullptr;
    auto* object = std::get_if<std::shared_ptr<const Object>>(&found->second);
    return object ? object->get() : nullptr;
}

const Value* Document::Resolve(const Value& value) const
{
    auto* reference = std::get_if<Reference>(&value);
    if (!reference)
        return &value;
    auto found = objects.find(reference->idRef);
    // One step only: a target that is itself a reference comes back unresolved.
    return found == objects.end() ? nullptr : &found->second;
}

}
