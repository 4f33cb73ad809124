#include "engine/scene/TypeInfo.h"

#include <map>
#include <unordered_map>

namespace Engine {

namespace {

struct Registry {
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::unordered_map<std::type_index, TypeInfo*> byType;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const
{
    for (auto& field : fields) {
        if (field.name == fieldName)
            return &field;
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view operationName, std::size_t arity) const
{
    for (auto& operation : operations) {
        if (operation.name == operationName && operation.arity == arity)
            return &operation;
    }
    return nullptr;
}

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
    if (auto it = registry.byType.find(type); it != registry.byType.end())
        return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    TypeInfo& ref = *info;
    registry.byName[name] = std::move(info);
    registry.byType[type] = &ref;
    return ref;
}

}
