#pragma once

#include "engine/core/Result.h"
#include "engine/nrbf/Document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace Nrbf {

// The root object of a document seen as one stored record: its members read by name into typed
// fields. A member the class does not have leaves the field as it is; a member of another type
// than the field's is an error. Members the record does not ask for are simply never looked at.
class RecordView {
public:
    // Fails unless the root of `document` is an object of the class `className`.
    static Engine::Result<RecordView> Open(const Document& document, std::string_view className);

    Engine::Result<void> Read(std::string_view member, bool& field) const;
    Engine::Result<void> Read(std::string_view member, std::int32_t& field) const;
    Engine::Result<void> Read(std::string_view member, std::int64_t& field) const;
    Engine::Result<void> Read(std::string_view member, float& field) const;
    // A null string reads as the empty string.
    Engine::Result<void> Read(std::string_view member, std::string& field) const;
    // A null string reads as none.
    Engine::Result<void> Read(std::string_view member, std::optional<std::string>& field) const;
    // An enumeration member: an object of `enumClassName` whose "value__" holds the number.
    Engine::Result<void> ReadEnumeration(std::string_view member, std::string_view enumClassName,
        std::int32_t& number) const;

    template<typename E>
    requires(std::is_enum_v<E> && sizeof(E) == sizeof(std::int32_t))
        Engine::Result<void> ReadEnumeration(std::string_view member, std::string_view enumClassName, E& field)
    const
    {
        auto number = static_cast<std::int32_t>(field);
        KELVARA_TRY_VOID(ReadEnumeration(member, enumClassName, number));
        field = static_cast<E>(number);
        return {};
    }

private:
    RecordView(const Document& document, const Object& root)
        : document(&document), root(&root) { }

    template<typename T>
    Engine::Result<void> ReadPrimitive(std::string_view member, T& field, std::string_view typeName) const;
    // The member's value with references followed, or null when the class has no such member.
    const Value* Find(std::string_view member) const;
    Engine::Error Mismatch(std::string_view member, const Value& value, std::string_view expected) const;

    const Document* document;
    const Object* root;
};

}
