/*
 * Moves data between JSON and registered fields, and binds event calls stored as data to live
 * components. LoadRecordFields and DumpRecordFields go through the load and dump functions each
 * FieldInfo carries, and the FieldCodec specializations convert vectors and colours. A persistent
 * call has two stages: BindPersistentCall resolves names to a component and an operation once, and
 * CallPersistent then invokes the result without searching again.
 */
#include "engine/scene/Fields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace Engine {

// Touches only the fields named in `value`; others keep what they hold. Loading stops at the first
// failure, and fields loaded before it stay changed.
Result<void> LoadRecordFields(const TypeInfo& info, void* self, const Json& value, LoadContext& context)
{
    if (!value.is_object())
        return context.Fail("expected an object of fields, got " + value.dump());
    // The field's part is appended to the location and cut off again, so that the location's
    // storage is reused from field to field.
    std::size_t base = context.location.size();
    for (auto& [key, fieldValue] : value.items()) {
        // Such keys serve as comments in the data.
        if (key.starts_with("//"))
            continue;
        const FieldInfo* field = info.FindField(key);
        if (!field)
            return MakeError(context.location + ": unknown field '" + key + "'");
        context.location.append(", field '").append(key).append("'");
        auto loaded = field->load(self, fieldValue, context);
        // Cut back before the result is tested, so that a failing field also leaves the location
        // as it was.
        context.location.resize(base);
        if (!loaded)
            return loaded;
    }
    return {};
}

Json DumpRecordFields(const TypeInfo& info, const void* self)
{
    Json fields = Json::object();
    for (auto& field : info.fields)
        fields[field.name] = field.dump(self);
    return fields;
}

Result<void> FieldCodec<Vector3>::Load(Vector3& field, const Json& value, LoadContext& context)
{
    // With two numbers z stays 0: [3, 4] loads as (3, 4, 0).
    float parts[3] = { 0, 0, 0 };
    if (!value.is_array() || value.size() < 2 || value.size() > 3)
        return context.Fail("expected [x, y, z], got " + value.dump());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!ReadFloat(value[i], parts[i]))
            return context.Fail("expected [x, y, z], got " + value.dump());
    }
    // Assigned only after every part was read, so a bad element leaves the field untouched.
    field = { parts[0], parts[1], parts[2] };
    return {};
}

Result<void> FieldCodec<Color>::Load(Color& field, const Json& value, LoadContext& context)
{
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // Alpha keeps 255 when the text has six digits: "#ff8000" loads as 1, 128/255, 0, 1.
        unsigned r = 0, g = 0, b = 0, a = 255;
        // Hex digits only: sscanf alone would also take signs and spaces ("#-1 2 3").
        bool ok = (text.size() == 7 || text.size() == 9) && text[0] == '#'
            && std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        if (ok && text.size() == 7)
            ok = std::sscanf(text.c_str() + 1, "%02x%02x%02x", &r, &g, &b) == 3;
        else if (ok)
            ok = std::sscanf(text.c_str() + 1, "%02x%02x%02x%02x", &r, &g, &b, &a) == 4;
        if (!ok)
            return context.Fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\", got " + value.dump());
        field = { r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f };
        return {};
    }
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        // Three components leave alpha at 1. Numbers are taken as they are, without clamping to
        // 0..1.
        float parts[4] = { 1, 1, 1, 1 };
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (!ReadFloat(value[i], parts[i]))
                return context.Fail("expected colour components as numbers, got " + value.dump());
        }
        field = { parts[0], parts[1], parts[2], parts[3] };
        return {};
    }
    return context.Fail("expected a colour, got " + value.dump());
}

Json FieldCodec<Color>::Dump(Color field)
{
    // Adding 0.5 rounds to nearest: 0.5 gives 128, written as 80. Clamping keeps each channel to
    // two digits, which the ten-byte buffer relies on (#, eight digits, terminator), so a
    // component above 1 comes out as ff.
    auto byte = [](float v) { return unsigned(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    char text[10];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", byte(field.r), byte(field.g), byte(field.b), byte(field.a));
    return std::string(text);
}

// Resolves the call against `target` and returns a completed copy. Operations are looked up by
// name and argument count; that count is the event's own when its arguments are passed on,
// otherwise the number of stored arguments.
Result<std::shared_ptr<PersistentCall>> BindPersistentCall(PersistentCall call, SceneObject& target, std::size_t eventArity)
{
    std::size_t arity = call.passEventArguments ? eventArity : call.arguments.size();
    Component* component = nullptr;
    if (!call.typeName.empty()) {
        const TypeInfo* wanted = TypeRegistry::Find(call.typeName);
        if (!wanted)
            return MakeError("unknown component type '" + call.typeName + "'");
        // With several components of the wanted type, the last one is taken.
        for (auto& candidate : target.Components()) {
            if (candidate->Info() == wanted)
                component = candidate.get();
        }
        if (!component)
            return MakeError("no " + call.typeName + " on '" + target.Path() + "'");
    } else {
        // Without a type name, the first component offering a matching operation is taken;
        // components of unregistered types are passed over.
        for (auto& candidate : target.Components()) {
            if (candidate->Info() && candidate->Info()->FindOperation(call.operation, arity)) {
                component = candidate.get();
                break;
            }
        }
        if (!component)
            return MakeError("no component on '" + target.Path() + "' has an operation '" + call.operation + "' taking " + std::to_string(arity) + " argument(s)");
    }
    const OperationInfo* op = component->Info()->FindOperation(call.operation, arity);
    if (!op)
        return MakeError(component->Info()->name + " has no operation '" + call.operation + "' taking " + std::to_string(arity) + " argument(s)");
    // Stored arguments are known now, so a wrong one fails at binding. Event arguments exist only
    // when the event fires.
    if (!call.passEventArguments && op->check) {
        if (auto checked = op->check(call.arguments); !checked)
            return checked.ReleaseError();
    }
    call.target = component;
    call.targetType = component->Info();
    // Fills in the name for a call that gave none; CallPersistent uses it in its error message.
    call.typeName = component->Info()->name;
    call.op = op;
    return std::make_shared<PersistentCall>(std::move(call));
}

Result<void> CallPersistent(const PersistentCall& call, const Json& eventArguments)
{
    // A call without a target or operation does nothing and counts as success.
    if (!call.target || !call.op)
        return {};
    const Json& arguments = call.passEventArguments ? eventArguments : call.arguments;
    // fromComponent turns the base pointer into the pointer the operation expects, so targetType
    // must be the type that `op` was found in.
    auto result = call.op->invoke(call.targetType->fromComponent(call.target.get()), arguments);
    if (!result)
        return MakeError(call.typeName + "." + call.operation + " on '" + call.target->Object().Path() + "': " + result.GetError().message);
    return {};
}

}
