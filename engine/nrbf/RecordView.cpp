/*
 * Copies members of the root object into typed fields, one call per member. Open checks the class
 * name first; each read then looks the member up, follows a reference if there is one, and tests
 * the stored type. A field is written only after its value has passed, so an error leaves it
 * unchanged.
 */
#include "engine/nrbf/RecordView.h"

namespace Nrbf {

Engine::Result<RecordView> RecordView::Open(const Document& document, std::string_view className)
{
    const Object* root = document.Root();
    if (!root)
        return Engine::MakeError("the record stream has no root object");
    if (root->ClassName() != className) {
        return Engine::MakeError("the record stream holds a \"" + root->ClassName() + "\", not a \""
            + std::string(className) + "\"");
    }
    // The view keeps pointers to the document and its root, so the document must outlive it and
    // stay in place.
    return RecordView(document, *root);
}

const Value* RecordView::Find(std::string_view member) const
{
    const Value* value = root->Find(member);
    return value ? document->Resolve(*value) : nullptr;
}

Engine::Error RecordView::Mismatch(std::string_view member, const Value& value, std::string_view expected) const
{
    return Engine::MakeError("member \"" + std::string(member) + "\" of \"" + root->ClassName() + "\" holds "
        + DescribeValue(value) + ", not " + std::string(expected));
}

// The stored type must be exactly T, with no widening: an Int32 member read into a 64-bit field is
// a mismatch.
template<typename T>
Engine::Result<void> RecordView::ReadPrimitive(std::string_view member, T& field, std::string_view typeName) const
{
    const Value* value = Find(member);
    if (!value)
        return {};
    auto* primitive = std::get_if<T>(value);
    if (!primitive)
        return Mismatch(member, *value, typeName);
    field = *primitive;
    return {};
}

Engine::Result<void> RecordView::Read(std::string_view member, bool& field) const
{
    return ReadPrimitive(member, field, "a Boolean");
}

Engine::Result<void> RecordView::Read(std::string_view member, std::int32_t& field) const
{
    return ReadPrimitive(member, field, "an Int32");
}

Engine::Result<void> RecordView::Read(std::string_view member, std::int64_t& field) const
{
    return ReadPrimitive(member, field, "an Int64");
}

Engine::Result<void> RecordView::Read(std::string_view member, float& field) const
{
    return ReadPrimitive(member, field, "a Single");
}

Engine::Result<void> RecordView::Read(std::string_view member, std::optional<std::string>& field) const
{
    const Value* value = Find(member);
    if (!value)
        return {};
    if (std::holds_alternative<Null>(*value)) {
        field.reset();
        return {};
    }
    auto* text = std::get_if<std::string>(value);
    if (!text)
        return Mismatch(member, *value, "a string");
    field = *text;
    return {};
}

Engine::Result<void> RecordView::Read(std::string_view member, std::string& field) const
{
    // Starting from the current field matters: if the class lacks the member, the inner read
    // leaves the text alone and the old value is written back. A stored null resets it and gives
    // the empty string.
    std::optional<std::string> text = field;
    KELVARA_TRY_VOID(Read(member, text));
    field = text.value_or(std::string());
    return {};
}

Engine::Result<void> RecordView::ReadEnumeration(std::string_view member, std::string_view enumClassName,
    std::int32_t& number) const
{
    const Value* value = Find(member);
    if (!value)
        return {};
    std::string expected = "an object of " + std::string(enumClassName);
    auto* object = std::get_if<std::shared_ptr<const Object>>(value);
    // The pointer is tested before the class name is read through it. A null member is a mismatch
    // too, as it holds no object.
    if (!object || !*object || (*object)->ClassName() != enumClassName)
        return Mismatch(member, *value, expected);
    // This looks in the enumeration object directly and follows no reference, so the number must
    // be stored there as an Int32.
    const Value* inner = (*object)->Find("value__");
    auto* stored = inner ? std::get_if<std::int32_t>(inner) : nullptr;
    if (!stored) {
        return Engine::MakeError("member \"" + std::string(member) + "\" of \"" + root->ClassName()
            + "\" holds an object of " + std::string(enumClassName) + " without an Int32 \"value__\"");
    }
    number = *stored;
    return {};
}

}
