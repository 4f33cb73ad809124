/*
 * Reaches the transform, active state and scene through `object`, so a component must be attached
 * before these are called.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace Engine {

RectTransform& Component::Rect() const { return object->transform; }

bool Component::IsActiveAndEnabled() const { return enabled && !life.Ended() && object->IsActiveInHierarchy(); }

void Component::StartRoutine(Routine routine) { object->GetScene().StartRoutine(*this, std::move(routine)); }

}
