#include "app/community/CommunityModule.h"

#include "app/community/UserItem.h"
#include "engine/scene/Fields.h"

namespace CommunityModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    TypeRegistry::RegisterComponent<Model::UserItem>("UserItem");
}

}
