/*
 * Finds member values by position: the index of a name in the shared metadata selects the value in
 * the object, so both lists must keep the same order.
 */
#include "engine/nrbf/Object.h"

namespace Nrbf {

std::optional<std::size_t> ClassInfo::IndexOf(std::string_view memberName) const
{
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
        if (memberNames[i] == memberName)
            return i;
    }
    return std::nullopt;
}

const Value* Object::Find(std::string_view memberName) const
{
    auto index = classInfo->IndexOf(memberName);
    // Nothing in Object forces as many values as names, so the index is checked against the values
    // too.
    if (!index || *index >= values.size())
        return nullptr;
    return &values[*index];
}

std::shared_ptr<const Object> Object::Enumeration(std::string className, std::string libraryName,
    std::int32_t number)
{
    auto info = std::make_shared<ClassInfo>();
    info->name = std::move(className);
    info->libraryName = std::move(libraryName);
    info->memberNames = { "value__" };
    info->memberTypes = { MemberType::Primitive(PrimitiveType::Int32) };
    auto object = std::make_shared<Object>();
    object->classInfo = std::move(info);
    object->values = { number };
    return object;
}

}
