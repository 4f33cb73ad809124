/*
 * Finds members by name and builds enumeration objects. Names and values are parallel lists: the
 * position of a name in the class info is the position of its value in the object.
 */
#include "app/store/NrbfObject.h"

namespace Controller::Save {

std::optional<std::size_t> NrbfClassInfo::IndexOf(std::string_view memberName) const
{
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
        if (memberNames[i] == memberName)
            return i;
    }
    return std::nullopt;
}

const NrbfValue* NrbfObject::Find(std::string_view memberName) const
{
    auto index = classInfo->IndexOf(memberName);
    // An object holding fewer values than its class has names gives null for the rest.
    if (!index || *index >= values.size())
        return nullptr;
    return &values[*index];
}

std::shared_ptr<const NrbfObject> NrbfObject::Enumeration(std::string className, std::string libraryName,
    std::int32_t number)
{
    auto info = std::make_shared<NrbfClassInfo>();
    info->name = std::move(className);
    info->libraryName = std::move(libraryName);
    // .NET keeps an enumeration's number in a single field of this name.
    info->memberNames = { "value__" };
    info->memberTypes = { NrbfMemberType::Primitive(NrbfPrimitiveType::Int32) };
    auto object = std::make_shared<NrbfObject>();
    object->classInfo = std::move(info);
    object->values = { number };
    return object;
}

}
