/*
 * Builds member types, one factory per supported kind. Each fills just the details its kind
 * carries and leaves the others empty, so two descriptions of the same type compare equal member
 * by member.
 */
#include "app/store/NrbfMemberType.h"

namespace Controller::Save {

NrbfMemberType NrbfMemberType::Primitive(NrbfPrimitiveType type)
{
    return { NrbfBinaryType::Primitive, type, {}, {} };
}

NrbfMemberType NrbfMemberType::String()
{
    return { NrbfBinaryType::String, {}, {}, {} };
}

NrbfMemberType NrbfMemberType::Object()
{
    return { NrbfBinaryType::Object, {}, {}, {} };
}

NrbfMemberType NrbfMemberType::Class(std::string className, std::string libraryName)
{
    return { NrbfBinaryType::Class, {}, std::move(className), std::move(libraryName) };
}

NrbfMemberType NrbfMemberType::SystemClass(std::string className)
{
    return { NrbfBinaryType::SystemClass, {}, std::move(className), {} };
}

}
