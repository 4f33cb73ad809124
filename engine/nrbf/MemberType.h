#pragma once

#include "engine/nrbf/Types.h"

#include <string>

namespace Nrbf {

// The declared type of one member of a class: its binary type and the additional information
// that goes with it (the primitive type, or the class name and its library).
struct MemberType {
    BinaryType binaryType = BinaryType::Object;
    // For Primitive and PrimitiveArray members; zero otherwise.
    PrimitiveType primitiveType {};
    // For SystemClass and Class members.
    std::string className;
    // For Class members: the library of the class. The writer falls back to the library of the
    // class that holds the member when this is empty; the reader fills it when the stream named
    // the library before the member's class record.
    std::string libraryName;

    static MemberType Primitive(PrimitiveType type);
    static MemberType String();
    static MemberType Object();
    static MemberType Class(std::string className, std::string libraryName);
    static MemberType SystemClass(std::string className);

    bool operator==(const MemberType&) const = default;
};

}
