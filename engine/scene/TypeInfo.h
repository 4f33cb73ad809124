#pragma once

#include "engine/core/Result.h"
#include "engine/scene/JsonFwd.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace Engine {

class Asset;
class Component;
class SceneObject;
class LoadContext;
class CopyContext;

// One declared field: how to read it from a scene or asset file, write it for dumps, and copy it
// into another instance with references remapped.
struct FieldInfo {
    std::string name;
    std::function<Result<void>(void* self, const Json& value, LoadContext& context)> load;
    std::function<Json(const void* self)> dump;
    std::function<void(const void* source, void* target, CopyContext& context)> copy;
};

// One bindable public operation: a scene event can call it with literal arguments.
struct OperationInfo {
    std::string name;
    std::size_t arity = 0;
    std::function<Result<void>(void* self, const Json& arguments)> invoke;
    // Checks literal arguments without calling, so that a scene with a bad binding fails to load.
    std::function<Result<void>(const Json& arguments)> check;
};

// What the runtime knows of a component, asset or record type. `self` pointers passed to the
// field and operation functions point at the object as this exact type.
struct TypeInfo {
    std::string name;
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;
    std::function<void*(Component*)> fromComponent;
    std::function<Component&(SceneObject&)> addTo;
    std::function<std::unique_ptr<Asset>()> createAsset;
    std::function<void*(Asset*)> fromAsset;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const OperationInfo* FindOperation(std::string_view operationName, std::size_t arity) const;
    bool HasOperation(std::string_view operationName) const;
};

// The types that scenes and assets may name. Registration is explicit (see RegisterEngineTypes
// and the application's own list) so that nothing depends on static initialisation order.
class TypeRegistry {
public:
    template<typename T> static TypeInfo& RegisterComponent(std::string name);
    template<typename T> static TypeInfo& RegisterAsset(std::string name);

    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Of(std::type_index type);
    template<typename T> static const TypeInfo* Of() { return Of(std::type_index(typeid(T))); }
    // The registered name of T, or its compiler name when T is not registered.
    template<typename T> static std::string NameOf()
    {
        const TypeInfo* info = Of<T>();
        return info ? info->name : typeid(T).name();
    }

    static TypeInfo& Add(std::type_index type, std::string name);
};

}
