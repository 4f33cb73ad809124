#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"

namespace Engine {

// Groups a subtree for showing and hiding: alpha multiplies the drawing, interactable gates the
// widgets below, blocksRaycasts decides whether the subtree takes pointer presses at all.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    static void Describe(Fields<CanvasGroup>& f);

    // Active with every ancestor, and every canvas group on the way up above zero alpha.
    static bool IsVisible(const SceneObject& object);
    // Every canvas group on the object or above it is interactable.
    static bool AllowsInteraction(const SceneObject& object);
    // The product of the alphas of the canvas groups on the object and above it.
    static float CombinedAlpha(const SceneObject& object);
};

}
