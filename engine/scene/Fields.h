/*
 * Builds, from a type's static Describe, a table of type-erased closures that load, dump and copy
 * its members and call its operations, and supplies the codecs those closures run on. Registering
 * a component or asset fills the table held by its TypeInfo; a plain record gets one on first use.
 * Loading has two stages: plain values are written at once, while references and event bindings
 * are queued in context.deferred until the objects they name exist. Queued steps keep the address
 * of the field they will set, so a loaded object must stay where it is until the queue has run.
 * Copying passes live values through a CopyContext and needs no JSON.
 */
#pragma once

#include "engine/assets/Asset.h"
#include "engine/assets/Resources.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/EnumNames.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/LoadContext.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeInfo.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Engine {

// A Describe inherited from a base and taking Fields<Base>& does not satisfy this, because
// Fields<T> is an unrelated type. A derived type declares its own and takes over the base's
// entries with Inherit.
template<typename T>
concept Describable = requires(Fields<T>& fields)
{
    T::Describe(fields);
};

// For code that holds a typed value outside any table; the codec follows from the declared type of
// `field`.
template<typename F>
Result<void> LoadValue(F& field, const Json& value, LoadContext& context) { return FieldCodec<F>::Load(field, value, context); }

// Declares the fields and bindable operations of T (a component, an asset or a plain record).
template<typename T>
class Fields {
public:
    // Keeps a reference, so `info` must outlive this builder. The closures stored in it do not
    // refer to the builder, which may be a local.
    explicit Fields(TypeInfo& info)
        : info(info) { }

    // C is deduced apart from T because a pointer to an inherited member has the type of the class
    // that declares it: &Derived::member can be an F Base::*.
    template<typename C, typename F>
    requires std::is_base_of_v<C, T>
        Fields& Field(std::string name, F C::*member)
    {
        // The closures cast `self` straight from void* to T*, which adjusts nothing, so callers
        // must pass the address of the T itself and not that of one of its bases.
        info.fields.push_back(FieldInfo {
            std::move(name),
            [member](void* self, const Json& value, LoadContext& context) {
                return FieldCodec<F>::Load(static_cast<T*>(self)->*member, value, context);
            },
            [member](const void* self) { return FieldCodec<F>::Dump(static_cast<const T*>(self)->*member); },
            [member](const void* source, void* target, CopyContext& context) {
                FieldCodec<F>::Copy(static_cast<const T*>(source)->*member, static_cast<T*>(target)->*member, context);
            },
        });
        return *this;
    }

    // A field written through a setter (one that clamps or notifies) and read through a getter.
    template<typename C, typename F, typename G>
    requires std::is_base_of_v<C, T>
        Fields& Property(std::string name, G (C::*getter)() const, void (C::*setter)(F))
    {
        using Value = std::decay_t<F>;
        // Copying hands the getter's result to the setter, so clamping and notifying happen on the
        // copy too. The context goes unused: the value is passed on as it is, with no remapping.
        info.fields.push_back(FieldInfo {
            std::move(name),
            [setter](void* self, const Json& json, LoadContext& context) -> Result<void> {
                // Read into a local first, so that the setter runs only with a value that
                // converted. Value is the decayed parameter type: a setter taking const
                // std::string& is fed from a std::string.
                Value value {};
                KELVARA_TRY_VOID(FieldCodec<Value>::Load(value, json, context));
                (static_cast<T*>(self)->*setter)(value);
                return {};
            },
            [getter](const void* self) { return FieldCodec<Value>::Dump((static_cast<const T*>(self)->*getter)()); },
            [getter, setter](const void* source, void* target, CopyContext&) {
                (static_cast<T*>(target)->*setter)((static_cast<const T*>(source)->*getter)());
            },
        });
        return *this;
    }

    template<typename C, typename R, typename... P>
    requires std::is_base_of_v<C, T>
        Fields& Operation(std::string name, R (C::*operation)(P...))
    {
        // An operation can be called or merely checked. The check converts the arguments exactly
        // as a call would and drops the values, so a binding can be tested without an object and
        // without side effects.
        info.operations.push_back(OperationInfo {
            name,
            sizeof...(P),
            [operation, name](void* self, const Json& arguments) -> Result<void> {
                return Invoke(static_cast<T*>(self), operation, arguments, name, std::index_sequence_for<P...> {});
            },
            [name](const Json& arguments) -> Result<void> {
                return Convert<std::decay_t<P>...>(arguments, name, std::index_sequence_for<P...> {}).first;
            },
        });
        return *this;
    }

    // Takes over the fields and operations that Base declares.
    template<typename Base>
    requires std::is_base_of_v<Base, T>
        Fields& Inherit()
    {
        // Base describes itself into a temporary table, whose closures expect the address of a
        // Base. Each is wrapped to go from void* to T* and then to Base*, the step that shifts the
        // address when Base is not at the start of T.
        TypeInfo base;
        Fields<Base> baseFields(base);
        Base::Describe(baseFields);
        for (auto& field : base.fields) {
            info.fields.push_back(FieldInfo {
                field.name,
                [load = field.load](void* self, const Json& value, LoadContext& context) {
                    return load(static_cast<Base*>(static_cast<T*>(self)), value, context);
                },
                [dump = field.dump](const void* self) { return dump(static_cast<const Base*>(static_cast<const T*>(self))); },
                [copy = field.copy](const void* source, void* target, CopyContext& context) {
                    copy(static_cast<const Base*>(static_cast<const T*>(source)), static_cast<Base*>(static_cast<T*>(target)), context);
                },
            });
        }
        // The argument check touches no object, so it is taken over unwrapped, unlike the call
        // itself.
        for (auto& operation : base.operations) {
            info.operations.push_back(OperationInfo {
                operation.name,
                operation.arity,
                [invoke = operation.invoke](void* self, const Json& arguments) {
                    return invoke(static_cast<Base*>(static_cast<T*>(self)), arguments);
                },
                operation.check,
            });
        }
        return *this;
    }

private:
    // Turns a JSON list into a tuple with one value per parameter. The tuple is returned on
    // failure as well, then holding defaults or partly read values, so callers look at the result
    // first.
    template<typename... V, std::size_t... I>
    static std::pair<Result<void>, std::tuple<V...>> Convert(const Json& arguments, const std::string& name, std::index_sequence<I...>)
    {
        std::tuple<V...> values;
        // The count must match exactly, as there are no default arguments: [1] for an operation
        // with two parameters fails with "takes 2 argument(s)".
        if (!arguments.is_array() || arguments.size() != sizeof...(V))
            return { MakeError("operation '" + name + "' takes " + std::to_string(sizeof...(V)) + " argument(s)"), values };
        LoadContext context;
        context.location = "operation '" + name + "'";
        // The fold below goes left to right and stops converting at the first failure. For
        // parameters (int, bool, int) and [1, "x", 2], the first is read, the second fails, and
        // the third is skipped, so the error reported is the earliest one.
        Result<void> result;
        ((result ? (result = FieldCodec<V>::Load(std::get<I>(values), arguments[I], context), 0) : 0), ...);
        return { std::move(result), std::move(values) };
    }

    template<typename C, typename R, typename... P, std::size_t... I>
    static Result<void> Invoke(T* self, R (C::*operation)(P...), const Json& arguments, const std::string& name, std::index_sequence<I...> indices)
    {
        // The tuple owns the converted values until the operation returns, so reference parameters
        // such as const std::string& have something to bind to during the call. What the operation
        // returns is discarded.
        auto [result, values] = Convert<std::decay_t<P>...>(arguments, name, indices);
        if (!result)
            return result;
        (self->*operation)(std::get<I>(values)...);
        return {};
    }

    TypeInfo& info;
};

// ---- Value codecs -------------------------------------------------------------------------

template<>
struct FieldCodec<bool> {
    static Result<void> Load(bool& field, const Json& value, LoadContext& context)
    {
        // Numbers are refused, so 0 and 1 do not stand for false and true.
        if (!value.is_boolean())
            return context.Fail("expected true or false, got " + value.dump());
        field = value.get<bool>();
        return {};
    }
    static Json Dump(bool field) { return field; }
    static void Copy(bool source, bool& target, CopyContext&) { target = source; }
};

// A JSON number as a float; false for anything else and for numbers beyond a float's range.
inline bool ReadFloat(const Json& value, float& out)
{
    // The comparison is negated so that NaN, for which every ordering is false, is refused too.
    // 1e39 is a valid double but exceeds the float limit of about 3.4e38; fabs applies the same
    // limit to negative numbers.
    if (!value.is_number() || !(std::fabs(value.get<double>()) <= double(std::numeric_limits<float>::max())))
        return false;
    out = value.get<float>();
    return true;
}

// Integers and floating-point numbers; bool has its own codec above. Character types do not
// compile here, because std::in_range does not accept them.
template<typename F>
struct FieldCodec<F, std::enable_if_t<std::is_arithmetic_v<F> && !std::is_same_v<F, bool>>> {
    static Result<void> Load(F& field, const Json& value, LoadContext& context)
    {
        if (!value.is_number())
            return context.Fail("expected a number, got " + value.dump());
        if constexpr (std::is_integral_v<F>) {
            // The JSON library keeps 3.0 as a floating-point number, so it is refused for an
            // integer field even though its value is whole.
            if (!value.is_number_integer())
                return context.Fail("expected a whole number, got " + value.dump());
            // Each number is read in the signedness it is stored with before the range test. Read
            // as signed, 18446744073709551615 would become -1 and pass for an int; read as
            // unsigned, it is refused. Likewise 300 does not fit a std::uint8_t, nor -1 any
            // unsigned type.
            bool fits = value.is_number_unsigned() ? std::in_range<F>(value.get<std::uint64_t>()) : std::in_range<F>(value.get<std::int64_t>());
            if (!fits)
                return context.Fail("number out of range: " + value.dump());
        } else {
            // A number beyond the type's range would turn into infinity (or worse) on the way in.
            if (!(std::fabs(value.get<double>()) <= double(std::numeric_limits<F>::max())))
                return context.Fail("number out of range: " + value.dump());
        }
        // Reached only once the checks have passed, so a refused number leaves the field's earlier
        // value in place.
        field = value.get<F>();
        return {};
    }
    static Json Dump(F field)
    {
        if constexpr (std::is_same_v<F, float>) {
            // The shortest text that reads back as the same float, so dumps show 0.15, not 0.150000006.
            if (!std::isfinite(field))
                return nullptr;
            // The shortest form of a float takes about 15 characters at most, as in
            // -1.1754944e-38, so the buffer has room to spare.
            char text[32];
            auto end = std::to_chars(text, text + sizeof text, field).ptr;
            // Parsing the text gives the double nearest to 0.15 instead of the float widened to a
            // double. A whole float such as 2.0 is printed as "2" and so becomes a JSON integer,
            // which the float codec reads back.
            return Json::parse(std::string_view(text, std::size_t(end - text)), nullptr, false);
        } else {
            return field;
        }
    }
    static void Copy(F source, F& target, CopyContext&) { target = source; }
};

template<>
struct FieldCodec<std::string> {
    static Result<void> Load(std::string& field, const Json& value, LoadContext& context)
    {
        // Null means an empty text here, whereas the bool and number codecs refuse it.
        if (value.is_null()) {
            field.clear();
            return {};
        }
        if (!value.is_string())
            return context.Fail("expected a text, got " + value.dump());
        field = value.get<std::string>();
        return {};
    }
    static Json Dump(const std::string& field) { return field; }
    static void Copy(const std::string& source, std::string& target, CopyContext&) { target = source; }
};

template<typename E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    // Stops an enumeration without declared values with this message, ahead of errors about the
    // missing `entries`.
    static_assert(EnumNames<E>::defined, "declare the enumeration's values with KELVARA_ENUM_NAMES or KELVARA_ENUM_NUMBERED");
    using Number = std::underlying_type_t<E>;

    static Result<void> Load(E& field, const Json& value, LoadContext& context)
    {
        if (value.is_number_integer()) {
            // Compared without conversion, so that no large or negative number wraps onto a value.
            for (auto& entry : EnumNames<E>::entries) {
                auto number = static_cast<long long>(static_cast<Number>(entry.value));
                // For an entry numbered -1 and the input 18446744073709551615, the cast to
                // unsigned would make the two equal; testing number >= 0 first rules that out.
                bool same = value.is_number_unsigned() ? number >= 0 && value.get<unsigned long long>() == static_cast<unsigned long long>(number)
                                                       : value.get<long long>() == number;
                if (same) {
                    field = entry.value;
                    return {};
                }
            }
            return context.Fail("unknown value " + value.dump());
        }
        if (value.is_string()) {
            const auto& text = value.get_ref<const std::string&>();
            for (auto& entry : EnumNames<E>::entries) {
                // The match is exact, including upper and lower case.
                if (entry.name == text) {
                    field = entry.value;
                    return {};
                }
            }
            return context.Fail("unknown value '" + text + "'");
        }
        return context.Fail("expected an enumeration value, got " + value.dump());
    }
    static Json Dump(E field)
    {
        // If two entries share a value, the first one listed gives the name. A value without an
        // entry is written as its number.
        for (auto& entry : EnumNames<E>::entries) {
            if (entry.value == field)
                return std::string(entry.name);
        }
        return static_cast<Number>(field);
    }
    static void Copy(E source, E& target, CopyContext&) { target = source; }
};

template<>
struct FieldCodec<Vector2> {
    static Result<void> Load(Vector2& field, const Json& value, LoadContext& context)
    {
        // Both components go into a local first, so a bad y does not leave the field with a new x
        // and an old y.
        Vector2 read;
        if (!value.is_array() || value.size() != 2 || !ReadFloat(value[0], read.x) || !ReadFloat(value[1], read.y))
            return context.Fail("expected [x, y], got " + value.dump());
        field = read;
        return {};
    }
    // Going through the float codec keeps the short decimal form and writes a component that is
    // not finite as null.
    static Json Dump(Vector2 field) { return Json::array({ FieldCodec<float>::Dump(field.x), FieldCodec<float>::Dump(field.y) }); }
    static void Copy(Vector2 source, Vector2& target, CopyContext&) { target = source; }
};

template<>
struct FieldCodec<Vector3> {
    static Result<void> Load(Vector3& field, const Json& value, LoadContext& context);
    static Json Dump(Vector3 field) { return Json::array({ FieldCodec<float>::Dump(field.x), FieldCodec<float>::Dump(field.y), FieldCodec<float>::Dump(field.z) }); }
    static void Copy(Vector3 source, Vector3& target, CopyContext&) { target = source; }
};

// Colours are "#rrggbb", "#rrggbbaa" or [r, g, b, a] with components in 0..1.
template<>
struct FieldCodec<Color> {
    static Result<void> Load(Color& field, const Json& value, LoadContext& context);
    static Json Dump(Color field);
    static void Copy(Color source, Color& target, CopyContext&) { target = source; }
};

template<typename E>
struct FieldCodec<std::vector<E>> {
    static Result<void> Load(std::vector<E>& field, const Json& value, LoadContext& context)
    {
        if (!value.is_array())
            return context.Fail("expected a list, got " + value.dump());
        // Clearing before resizing makes every element start from its default, so nothing from an
        // earlier list shows through where the JSON omits a record's field. The list gets its full
        // size before any element is read, because a reference inside an element queues a step
        // holding that element's address, and growing the list later would move it. A failure
        // midway leaves the elements read so far.
        field.clear();
        field.resize(value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
            KELVARA_TRY_VOID(FieldCodec<E>::Load(field[i], value[i], context));
        return {};
    }
    static Json Dump(const std::vector<E>& field)
    {
        Json list = Json::array();
        for (auto& element : field)
            list.push_back(FieldCodec<E>::Dump(element));
        return list;
    }
    static void Copy(const std::vector<E>& source, std::vector<E>& target, CopyContext& context)
    {
        // Elements start from defaults here as well, since a record's copy writes only the fields
        // it describes.
        target.clear();
        target.resize(source.size());
        for (std::size_t i = 0; i < source.size(); ++i)
            FieldCodec<E>::Copy(source[i], target[i], context);
    }
};

// ---- References -----------------------------------------------------------------------------

// Reads a reference written as an object path: null clears `field`, a path is resolved once
// every object of the load exists, and `bind` then sets the field from the object it names (or
// says why it cannot).
template<typename P, typename Bind>
Result<void> LoadReference(P& field, const Json& value, LoadContext& context, Bind bind)
{
    // Clearing needs no other object, so it happens at once and queues nothing.
    if (value.is_null()) {
        field = nullptr;
        return {};
    }
    if (!value.is_string())
        return context.Fail("expected an object path, got " + value.dump());
    // `field` is captured by address and must still be there when the step runs. The path, owner
    // and location are copied, so the step resolves from the right object and its error names the
    // right field whatever the context holds by then.
    context.deferred.push_back([&field, bind, path = value.get<std::string>(), owner = context.owner, location = context.location]() -> Result<void> {
        auto target = ResolveObjectPath(owner, path);
        if (!target)
            return MakeError(location + ": " + target.GetError().message);
        auto bound = bind(**target, field);
        if (!bound)
            return MakeError(location + ": " + bound.GetError().message);
        return {};
    });
    return {};
}

// A reference field names an object, its rectangle or a component of the field's type on it.
template<typename T>
struct FieldCodec<Ref<T>> {
    static Result<void> Load(Ref<T>& field, const Json& value, LoadContext& context)
    {
        // T decides what is taken from the named object. For a component type, an object without
        // such a component is an error, so a misdirected path is reported and does not pass as an
        // empty reference.
        return LoadReference(field, value, context, [](SceneObject& target, Ref<T>& out) -> Result<void> {
            if constexpr (std::is_same_v<T, SceneObject>) {
                out = target;
            } else if constexpr (std::is_same_v<T, RectTransform>) {
                out = target.transform;
            } else {
                out = target.GetComponent<T>();
                if (!out)
                    return MakeError("no " + TypeRegistry::NameOf<T>() + " on '" + target.Path() + "'");
            }
            return {};
        });
    }
    // A reference whose target has been freed writes as null, like an empty one.
    static Json Dump(const Ref<T>& field)
    {
        // A component or rectangle is written as the path of its object; the field's type says
        // which part of that object is meant.
        const SceneObject* object = ObjectOf(field.get());
        return object ? Json(ReferencePath(*object)) : Json(nullptr);
    }
    static void Copy(const Ref<T>& source, Ref<T>& target, CopyContext& context)
    {
        // A target inside the copied tree is replaced by its copy, and one outside is kept: a
        // row's button pointing at the row's own label gets the new label, while one pointing at a
        // shared panel still points there. The context must be sealed by now, as its lookup is a
        // binary search. A rectangle is not mapped itself, so it is found through its owner.
        T* original = source.get();
        if constexpr (std::is_same_v<T, SceneObject>)
            target = context.Remap(original);
        else if constexpr (std::is_same_v<T, RectTransform>)
            target = original && original->Owner() ? &context.Remap(original->Owner())->transform : nullptr;
        else
            target = context.RemapComponent(original);
    }

private:
    // Takes the pointer a reference currently yields, so null covers both an empty reference and a
    // freed target.
    static const SceneObject* ObjectOf(const T* live)
    {
        if (!live)
            return nullptr;
        if constexpr (std::is_same_v<T, SceneObject>)
            return live;
        else if constexpr (std::is_same_v<T, RectTransform>)
            return live->Owner();
        else
            return &live->Object();
    }
};

// A raw pointer to a scene object would dangle once its target is freed, so fields say Ref<T>.
template<typename T>
struct FieldCodec<T*, std::enable_if_t<SceneReferable<T>>> {
    // The condition is false for every type that reaches this specialisation, but it depends on T,
    // so it fires only when such a field is actually used.
    static_assert(!SceneReferable<T>, "Engine::Fields: a reference to a scene object, rectangle or component is declared as Engine::Ref<T>, not as a raw pointer (it must read as none once its target is destroyed)");
    // Present only so that the message above is the one error a raw pointer field gives.
    static Result<void> Load(T*&, const Json&, LoadContext&) { return {}; }
    static Json Dump(const T*) { return nullptr; }
    static void Copy(const T*, T*&, CopyContext&) { }
};

template<typename T>
struct FieldCodec<const T*, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
    static Result<void> Load(const T*& field, const Json& value, LoadContext& context)
    {
        // An empty text counts as no asset, just like null.
        if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) {
            field = nullptr;
            return {};
        }
        if (!value.is_string())
            return context.Fail("expected an asset path, got " + value.dump());
        // Loaded at once and not queued, because an asset does not depend on the scene objects
        // still being created.
        auto asset = Resources::LoadAsset(value.get<std::string>());
        if (!asset)
            return context.Fail(asset.GetError().message);
        // The path alone does not tell the asset's type, so the loaded object is checked before
        // the field is set; a mismatch leaves the field unchanged.
        auto* typed = dynamic_cast<const T*>(*asset);
        if (!typed)
            return context.Fail("asset '" + value.get<std::string>() + "' is not a " + TypeRegistry::NameOf<T>());
        field = typed;
        return {};
    }
    static Json Dump(const T* field) { return field ? Json(field->Path()) : Json(nullptr); }
    // Original and copy point at the same asset; the field does not own it.
    static void Copy(const T* source, const T*& target, CopyContext&) { target = source; }
};

// ---- Event bindings -----------------------------------------------------------------------

// A scene binding: when the event is raised, call `operation` on the component of type
// `typeName` on the target object, with literal arguments or with the event's own arguments.
struct PersistentCall {
    // The path as the scene wrote it, used to find the target. Dumping works out the path anew
    // from the live target.
    std::string targetPath;
    std::string typeName;
    std::string operation;
    // The literal arguments, an empty list when the binding gives none. Dump writes "event" in
    // their place when passEventArguments is set.
    Json arguments = Json::array();
    bool passEventArguments = false;
    // Empty while the binding is only parsed; Attach needs it set. Being a Ref, it reads as none
    // once the component is freed, which is how Dump and Copy recognise a dead binding.
    Ref<Component> target;
    const TypeInfo* targetType = nullptr;
    const OperationInfo* op = nullptr;
};

// Finds the component and operation a binding names; used by the event codec.
Result<std::shared_ptr<PersistentCall>> BindPersistentCall(PersistentCall call, SceneObject& target, std::size_t eventArity);
Result<void> CallPersistent(const PersistentCall& call, const Json& eventArguments);

template<typename... Args>
struct FieldCodec<Event<Args...>> {
    using EventType = Event<Args...>;

    // An event may pass a component or object it holds for the moment of the call; it is written
    // as that target's path, as a reference field would be.
    template<typename A>
    static Json DumpArgument(const A& argument)
    {
        // The reference codec is written for types without const, so const is stripped from the
        // pointer. The target is only read to write its path.
        if constexpr (std::is_pointer_v<A> && SceneReferable<std::remove_pointer_t<A>>)
            return FieldCodec<Ref<std::remove_cv_t<std::remove_pointer_t<A>>>>::Dump(const_cast<std::remove_cv_t<std::remove_pointer_t<A>>*>(argument));
        else
            return FieldCodec<std::decay_t<A>>::Dump(argument);
    }

    static void Attach(EventType& event, std::shared_ptr<const PersistentCall> call)
    {
        // The handler shares ownership of the call, so the binding's data lives as long as the
        // handler does. The event's arguments are converted at every raise, even for a binding
        // with literal arguments. A failed call is logged because the handler returns nothing to
        // whoever raised the event.
        auto function = [call](Args... args) {
            Json eventArguments = Json::array({ DumpArgument(args)... });
            if (auto result = CallPersistent(*call, eventArguments); !result)
                Log::Error(result.GetError().message);
        };
        // Requires a live target: its life token is handed over along with the handler. Load
        // attaches after binding, and Copy after testing the target.
        event.AddPersistent(call, call->target->GetLifeToken(), std::move(function));
    }

    static Result<void> Load(EventType& event, const Json& value, LoadContext& context)
    {
        if (!value.is_array())
            return context.Fail("expected a list of bindings, got " + value.dump());
        // Each binding is checked for shape here and queued for the part that needs other objects.
        // Handlers already on the event are kept, so loading adds to them.
        for (auto& binding : value) {
            if (!binding.is_object() || !binding.contains("call") || !binding["call"].is_string())
                return context.Fail("a binding needs \"call\": " + binding.dump());
            PersistentCall call;
            // value() below throws when a key is present with another type, so this check turns
            // such input into an ordinary load error.
            for (auto key : { "target", "type" }) {
                if (binding.contains(key) && !binding[key].is_string())
                    return context.Fail("\"" + std::string(key) + "\" of a binding is a text: " + binding.dump());
            }
            call.targetPath = binding.value("target", std::string("."));
            call.typeName = binding.value("type", std::string());
            call.operation = binding["call"].get<std::string>();
            if (binding.contains("args")) {
                // Without "args" the call keeps its empty list. With "args": [true] it passes true
                // each time; with "args": "event" it passes whatever the event was raised with.
                if (binding["args"] == "event")
                    call.passEventArguments = true;
                else if (binding["args"].is_array())
                    call.arguments = binding["args"];
                else
                    return context.Fail("\"args\" is a list or \"event\": " + binding.dump());
            }
            // The event is captured by address and the parsed call by value, since `call` is a
            // local of this loop.
            context.deferred.push_back([&event, call, owner = context.owner, location = context.location]() -> Result<void> {
                auto target = ResolveObjectPath(owner, call.targetPath);
                if (!target)
                    return MakeError(location + ": " + target.GetError().message);
                // The number of the event's arguments goes along, 2 for an Event<int, bool>, as
                // the binding alone does not reveal it.
                auto bound = BindPersistentCall(call, **target, sizeof...(Args));
                if (!bound)
                    return MakeError(location + ": " + bound.GetError().message);
                Attach(event, *bound);
                return {};
            });
        }
        return {};
    }

    static Json Dump(const EventType& event)
    {
        Json list = Json::array();
        for (auto& handler : event.Handlers()) {
            // A binding whose target is gone never runs again; it is left out like a free handler.
            if (!handler.persistent || !handler.persistent->target)
                continue;
            // The path comes from the target's present place in the scene, so it is right even if
            // the object was renamed or moved after loading.
            auto& call = *handler.persistent;
            Json binding = { { "target", ReferencePath(call.target->Object()) }, { "type", call.typeName }, { "call", call.operation } };
            binding["args"] = call.passEventArguments ? Json("event") : call.arguments;
            list.push_back(binding);
        }
        return list;
    }

    static void Copy(const EventType& source, EventType& target, CopyContext& context)
    {
        for (auto& handler : source.Handlers()) {
            if (!handler.persistent || !handler.persistent->target)
                continue;
            // Each copy gets its own call, because the original is shared with the source event's
            // handler and must keep its target. The operation and type pointers carry over: the
            // copied component has the same type.
            auto call = std::make_shared<PersistentCall>(*handler.persistent);
            call->target = context.RemapComponent(call->target.get());
            // Attaching again builds a handler around the new call and ties it to the new target's
            // life; reusing the source's handler would call the original component.
            Attach(target, call);
        }
    }
};

// ---- Plain records ------------------------------------------------------------------------

template<typename R>
const TypeInfo& RecordInfo()
{
    // Built once, on the first load, dump or copy of an R. Describe only stores closures and runs
    // none, so a record holding a list of its own type does not re-enter this initialisation.
    static const TypeInfo info = [] {
        TypeInfo built;
        // Records have no registered name, so the name is that of typeid, whose spelling depends
        // on the implementation.
        built.name = typeid(R).name();
        Fields<R> fields(built);
        R::Describe(fields);
        return built;
    }();
    return info;
}

Result<void> LoadRecordFields(const TypeInfo& info, void* self, const Json& value, LoadContext& context);
Json DumpRecordFields(const TypeInfo& info, const void* self);

// Components and assets are excluded even when they have a Describe: fields refer to them through
// Ref or a const pointer and do not hold them by value.
template<typename R>
struct FieldCodec<R, std::enable_if_t<std::is_class_v<R> && !std::is_base_of_v<Component, R> && !std::is_base_of_v<Asset, R> && Describable<R>>> {
    static Result<void> Load(R& field, const Json& value, LoadContext& context) { return LoadRecordFields(RecordInfo<R>(), &field, value, context); }
    static Json Dump(const R& field) { return DumpRecordFields(RecordInfo<R>(), &field); }
    static void Copy(const R& source, R& target, CopyContext& context)
    {
        // Only described fields are copied; any other member of the target keeps its value.
        for (auto& field : RecordInfo<R>().fields)
            field.copy(&source, &target, context);
    }
};

// ---- Registration -------------------------------------------------------------------------

template<typename T>
TypeInfo& TypeRegistry::RegisterComponent(std::string name)
{
    static_assert(std::is_base_of_v<Component, T>);
    // Must be asked before Add, which creates the entry. For a type already registered the
    // function returns early, since describing it again would append every field and operation a
    // second time.
    bool fresh = Of<T>() == nullptr;
    TypeInfo& info = Add(std::type_index(typeid(T)), std::move(name));
    if (!fresh)
        return info;
    // Casting to T* before void* gives the address of the T itself, which the field and operation
    // closures rely on.
    info.fromComponent = [](Component* component) -> void* { return static_cast<T*>(component); };
    // An abstract type can be registered and described, but gets no way to be created. The closure
    // keeps a reference to `info`, so the registry's entry must not move while it is in use.
    if constexpr (!std::is_abstract_v<T>) {
        info.addTo = [&info](SceneObject& object) -> Component& {
            return object.AddComponent(std::make_unique<T>(), &info, FrameHooksOf<T>());
        };
    }
    if constexpr (Describable<T>) {
        Fields<T> fields(info);
        T::Describe(fields);
    }
    return info;
}

template<typename T>
TypeInfo& TypeRegistry::RegisterAsset(std::string name)
{
    static_assert(std::is_base_of_v<Asset, T>);
    // Same order as for components: asked before Add, so that a repeated registration does not
    // describe the type twice.
    bool fresh = Of<T>() == nullptr;
    TypeInfo& info = Add(std::type_index(typeid(T)), std::move(name));
    if (!fresh)
        return info;
    info.fromAsset = [](Asset* asset) -> void* { return static_cast<T*>(asset); };
    // Unlike the component case there is no test for abstract types, so registering an abstract
    // asset does not compile. The caller owns the new asset.
    info.createAsset = [] { return std::unique_ptr<Asset>(std::make_unique<T>()); };
    if constexpr (Describable<T>) {
        Fields<T> fields(info);
        T::Describe(fields);
    }
    return info;
}

}
