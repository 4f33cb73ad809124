/*
 * Each factory sets the fields its binary type uses and leaves the rest empty, so two descriptions
 * of the same type built here compare equal under the defaulted operator.
 */
#include "engine/nrbf/MemberType.h"

namespace Nrbf {

MemberType MemberType::Primitive(PrimitiveType type)
{
    return { BinaryType::Primitive, type, {}, {} };
}

MemberType MemberType::String()
{
    return { BinaryType::String, {}, {}, {} };
}

MemberType MemberType::Object()
{
    return { BinaryType::Object, {}, {}, {} };
}

MemberType MemberType::Class(std::string className, std::string libraryName)
{
    return { BinaryType::Class, {}, std::move(className), std::move(libraryName) };
}

MemberType MemberType::SystemClass(std::string className)
{
    return { BinaryType::SystemClass, {}, std::move(className), {} };
}

}
