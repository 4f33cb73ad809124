#pragma once

#include "engine/core/Result.h"
#include "engine/nrbf/Document.h"
#include "engine/nrbf/Object.h"
#include "engine/nrbf/RecordView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Nrbf {

// How the objects of one stored class map onto the fields of a C++ type T: the class name and its
// library, and for each member, in stored order, its name, its declared type and the field that
// holds it. The one description serves writing (ToObject), reading (Read) and whatever shows an
// object member by member (the names and values of ToObject).
//
//     static const auto map = ClassMap<Result>("Lab.Result", "Lab")
//         .Int64("date", &Result::date)
//         .String("name", &Result::name);
template<typename T>
class ClassMap {
public:
    // A map of members only, for a base class whose members another map inherits.
    ClassMap()
        : ClassMap(std::string(), std::string()) { }
    ClassMap(std::string className, std::string libraryName)
        : info(std::make_shared<ClassInfo>())
    {
        info->name = std::move(className);
        info->libraryName = std::move(libraryName);
    }

    ClassMap& Boolean(std::string name, bool T::*field) { return Primitive(std::move(name), PrimitiveType::Boolean, field); }
    ClassMap& Int32(std::string name, std::int32_t T::*field) { return Primitive(std::move(name), PrimitiveType::Int32, field); }
    ClassMap& Int64(std::string name, std::int64_t T::*field) { return Primitive(std::move(name), PrimitiveType::Int64, field); }
    ClassMap& Single(std::string name, float T::*field) { return Primitive(std::move(name), PrimitiveType::Single, field); }

    // A String member that is always present; a null string in a stream reads as the empty string.
    ClassMap& String(std::string name, std::string T::*field)
    {
        std::string key = name;
        return Add(
            std::move(name), MemberType::String(),
            [field](const T& record) { return Value(record.*field); },
            [field, key](const RecordView& view, T& record) { return view.Read(key, record.*field); });
    }
    // A String member that may be absent: none is written as ObjectNull and ObjectNull reads as none.
    ClassMap& String(std::string name, std::optional<std::string> T::*field)
    {
        std::string key = name;
        return Add(
            std::move(name), MemberType::String(),
            [field](const T& record) { return record.*field ? Value(*(record.*field)) : Value(Null {}); },
            [field, key](const RecordView& view, T& record) { return view.Read(key, record.*field); });
    }

    // An enumeration member: declared as a Class member of `enumClassName` from this map's library,
    // its value stored as an object of that class whose one Int32 member "value__" holds the number.
    template<typename E>
    requires(std::is_enum_v<E> && sizeof(E) == sizeof(std::int32_t))
        ClassMap& Enumeration(std::string name, std::string enumClassName, E T::*field)
    {
        std::string key = name;
        std::string library = info->libraryName;
        MemberType type = MemberType::Class(enumClassName, library);
        return Add(
            std::move(name), std::move(type),
            [field, enumClassName, library](const T& record) {
                return Value(Object::Enumeration(enumClassName, library, static_cast<std::int32_t>(record.*field)));
            },
            [field, key, enumClassName](const RecordView& view, T& record) {
                return view.ReadEnumeration(key, enumClassName, record.*field);
            });
    }

    // Appends the members of a base class's map after the members described so far.
    template<typename Base>
    requires(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>)
        ClassMap& Inherit(const ClassMap<Base>& base)
    {
        for (std::size_t i = 0; i < base.members.size(); ++i) {
            const auto& member = base.members[i];
            Add(
                base.info->memberNames[i], base.info->memberTypes[i],
                [get = member.get](const T& record) { return get(record); },
                [read = member.read](const RecordView& view, T& record) { return read(view, record); });
        }
        return *this;
    }

    const std::string& ClassName() const { return info->name; }
    // The class metadata every object of ToObject shares.
    std::shared_ptr<const ClassInfo> Info() const { return info; }

    // The stored object of `record`: one value per member, in member order.
    Object ToObject(const T& record) const
    {
        Object object { info, {} };
        object.values.reserve(members.size());
        for (const auto& member : members)
            object.values.push_back(member.get(record));
        return object;
    }

    // Fills `record` from the root of `document`, which must be an object of this class. A member the
    // stream lacks leaves its field as it is; members the map does not name are never looked at.
    Engine::Result<void> Read(const Document& document, T& record) const
    {
        auto view = KELVARA_TRY(RecordView::Open(document, info->name));
        for (const auto& member : members)
            KELVARA_TRY_VOID(member.read(view, record));
        return {};
    }

private:
    template<typename>
    friend class ClassMap;

    struct Member {
        std::function<Value(const T&)> get;
        std::function<Engine::Result<void>(const RecordView&, T&)> read;
    };

    template<typename F>
    ClassMap& Primitive(std::string name, PrimitiveType type, F T::*field)
    {
        std::string key = name;
        return Add(
            std::move(name), MemberType::Primitive(type),
            [field](const T& record) { return Value(record.*field); },
            [field, key](const RecordView& view, T& record) { return view.Read(key, record.*field); });
    }

    ClassMap& Add(std::string name, MemberType type, std::function<Value(const T&)> get,
        std::function<Engine::Result<void>(const RecordView&, T&)> read)
    {
        info->memberNames.push_back(std::move(name));
        info->memberTypes.push_back(std::move(type));
        members.push_back(Member { std::move(get), std::move(read) });
        return *this;
    }

    // Filled while the map is described; shared, read-only, by every object written afterwards.
    std::shared_ptr<ClassInfo> info;
    std::vector<Member> members;
};

}
