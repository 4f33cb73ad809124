/*
 * Looks up objects by id in a decoded document; a missing id gives null.
 */
#include "app/store/NrbfDocument.h"

namespace Controller::Save {

const NrbfObject* NrbfDocument::Root() const
{
    auto found = objects.find(rootId);
    if (found == objects.end())
        return nullptr;
    auto* object = std::get_if<std::shared_ptr<const NrbfObject>>(&found->second);
    return object ? object->get() : nullptr;
}

// Follows a single step, and a value that is no reference comes back as the argument's own
// address.
const NrbfValue* NrbfDocument::Resolve(const NrbfValue& value) const
{
    auto* reference = std::get_if<NrbfReference>(&value);
    if (!reference)
        return &value;
    auto found = objects.find(reference->idRef);
    return found == objects.end() ? nullptr : &found->second;
}

}
