#pragma once

#include "engine/nrbf/MemberType.h"
#include "engine/nrbf/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Nrbf {

// The metadata of one class, shared by every object of that class in a stream.
struct ClassInfo {
    std::string name;
    // The library the class comes from; empty for a system class.
    std::string libraryName;
    std::vector<std::string> memberNames;
    // One per member name.
    std::vector<MemberType> memberTypes;

    // The index of the first member called `memberName`.
    std::optional<std::size_t> IndexOf(std::string_view memberName) const;
};

// An object of a class: its metadata and one value per member, in member order.
struct Object {
    std::shared_ptr<const ClassInfo> classInfo;
    std::vector<Value> values;

    const std::string& ClassName() const { return classInfo->name; }
    // The value of the first member called `memberName`, or null when the class has no such member.
    const Value* Find(std::string_view memberName) const;

    // An enumeration value as the format stores it: an object of the enumeration's class with one
    // Int32 member "value__".
    static std::shared_ptr<const Object> Enumeration(std::string className, std::string libraryName,
        std::int32_t number);
};

}
