#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/EnumNames.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"

namespace Engine {

// In which of the scene's layouts an object is shown.
enum class LayoutShown { Both,
    Tall,
    Wide };

// Gives its object a second placement for the desktop layout of a wide window: while the scene's
// shape is wide the object takes `wide` (the stored fields of a rect: anchors, offsets, pivot,
// position, scale; not the rotation, which animations own), and in a tall window it goes back to
// the placement its scene file gave it.
// `shownIn` hides the object in the other layout. The object's state stays as it is, so a page,
// a scroll position or a running training carries over.
class LayoutSwitch : public Component {
public:
    RectTransform wide;
    LayoutShown shownIn = LayoutShown::Both;

    // Takes the object's placement as its tall one and follows the scene's shape from now on.
    void Awake() override;
    // Places the object for `shape`.
    void Apply(CanvasShape shape);

    static void Describe(Fields<LayoutSwitch>& f);

private:
    RectTransform tall;
};

}

KELVARA_ENUM_NAMES(Engine::LayoutShown, "Both", "Tall", "Wide")
