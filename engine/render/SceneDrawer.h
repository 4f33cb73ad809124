#pragma once

#include "engine/render/DrawList.h"
#include "engine/render/Viewport.h"

namespace Engine {

class Scene;
class SceneObject;
class TextShaper;

// Lists what a scene draws: depth first, children after their parent and siblings in order,
// skipping inactive objects, templates and canvas groups at zero alpha (the alphas of nested
// groups multiply). Each component emits its own items (Component::Draw); objects that clip
// their children (scroll views, input fields) keep them inside their rectangle, and the rows of
// a scroll view's content that lie outside the view are not walked at all.
class SceneDrawer {
public:
    // Fills `list` with the scene's frame on the viewport; returns the number of objects drawn.
    static int List(const Scene& scene, const Viewport& viewport, TextShaper& texts, DrawList& list);
};

}
