#pragma once

#include "app/store/NrbfTypes.h"

#include <string>

namespace Controller::Save {

// The declared type of one member of a class: its binary type and the additional information
// that goes with it (the primitive type, or the class name and its library).
struct NrbfMemberType {
    NrbfBinaryType binaryType = NrbfBinaryType::Object;
    // For Primitive and PrimitiveArray members; zero otherwise.
    NrbfPrimitiveType primitiveType {};
    // For SystemClass and Class members.
    std::string className;
    // For Class members: the library of the class. The writer falls back to the library of the
    // class that holds the member when this is empty; the reader fills it when the stream named
    // the library before the member's class record.
    std::string libraryName;

    static NrbfMemberType Primitive(NrbfPrimitiveType type);
    static NrbfMemberType String();
    static NrbfMemberType Object();
    static NrbfMemberType Class(std::string className, std::string libraryName);
    static NrbfMemberType SystemClass(std::string className);

    bool operator==(const NrbfMemberType&) const = default;
};

}
