/*
 * Combines the canvas groups on an object and its ancestors by walking up the parent chain.
 * Nothing is cached, so a changed field counts from the next call, at the cost of a walk each
 * time.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/scene/Fields.h"

namespace Engine {

void CanvasGroup::Describe(Fields<CanvasGroup>& f)
{
    f.Field("alpha", &CanvasGroup::alpha).Field("interactable", &CanvasGroup::interactable).Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

bool CanvasGroup::IsVisible(const SceneObject& object)
{
    if (!object.IsActiveInHierarchy())
        return false;
    for (const SceneObject* node = &object; node; node = node->Parent()) {
        for (auto* group : node->GetComponents<CanvasGroup>()) {
            if (group->alpha <= 0)
                return false;
        }
    }
    return true;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object)
{
    for (const SceneObject* node = &object; node; node = node->Parent()) {
        for (auto* group : node->GetComponents<CanvasGroup>()) {
            if (!group->interactable)
                return false;
        }
    }
    return true;
}

// A group of 0.5 inside another of 0.5 gives 0.25, and no group at all gives 1. The product is not
// clamped.
float CanvasGroup::CombinedAlpha(const SceneObject& object)
{
    float alpha = 1;
    for (const SceneObject* node = &object; node; node = node->Parent()) {
        for (auto* group : node->GetComponents<CanvasGroup>())
            alpha *= group->alpha;
    }
    return alpha;
}

}
