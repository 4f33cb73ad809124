/*
 * Keeps the process-wide table of described types and answers lookups by name, by C++ type and by
 * field or operation. Add creates an empty description and hands it back for the caller to fill
 * in, after which Find and Of return it as const. Both indexes live in one registry that is built
 * on first use.
 */
#include "engine/scene/TypeInfo.h"

#include "engine/core/Log.h"

#include <cassert>
#include <map>
#include <unordered_map>

namespace Engine {

namespace {

// The name index owns the descriptions and the type index only points at them. Each description
// has its own heap allocation, so its address holds while the maps grow.
struct Registry {
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
    // Descriptions of refused registrations: kept so that the caller's reference stays valid,
    // but never found by name or type.
    std::vector<std::unique_ptr<TypeInfo>> refused;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}

// The result points into the vector, so adding a field later can invalidate it.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const
{
    for (auto& field : fields) {
        if (field.name == fieldName)
            return &field;
    }
    return nullptr;
}

// Operations may share a name if they differ in argument count, so both must match.
const OperationInfo* TypeInfo::FindOperation(std::string_view operationName, std::size_t arity) const
{
    for (auto& operation : operations) {
        if (operation.name == operationName && operation.arity == arity)
            return &operation;
    }
    return nullptr;
}

// True here while FindOperation returns null means that the name exists with another argument
// count.
bool TypeInfo::HasOperation(std::string_view operationName) const
{
    for (auto& operation : operations) {
        if (operation.name == operationName)
            return true;
    }
    return false;
}

const TypeInfo* TypeRegistry::Find(std::string_view name)
{
    auto& registry = TheRegistry();
    auto it = registry.byName.find(name);
    return it == registry.byName.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Of(std::type_index type)
{
    auto& registry = TheRegistry();
    auto it = registry.byType.find(type);
    return it == registry.byType.end() ? nullptr : it->second;
}

TypeInfo& TypeRegistry::Add(std::type_index type, std::string name)
{
    auto& registry = TheRegistry();
    // A repeated registration gets the existing description and its new name is ignored.
    if (auto it = registry.byType.find(type); it != registry.byType.end())
        return *it->second;
    if (registry.byName.contains(name)) {
        // Replacing the first description would free it while loaded objects still point at it.
        std::string message = "Engine::TypeRegistry::Add(): the name '" + name + "' is already taken by another type; the second type is not registered";
        Log::Error(message);
        assert(false && "Engine::TypeRegistry::Add(): a type name is already taken by another type");
        registry.refused.push_back(std::make_unique<TypeInfo>());
        registry.refused.back()->name = std::move(name);
        return *registry.refused.back();
    }
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    // Taken before the move below empties info; the object itself does not move.
    TypeInfo& ref = *info;
    registry.byName[name] = std::move(info);
    registry.byType[type] = &ref;
    return ref;
}

}
