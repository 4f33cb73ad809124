/*
 * Walks the object tree depth first and lets the components add their drawing to a list. One
 * DrawContext serves the whole walk: Enter describes the current object in it before its
 * components draw, and again after its children, which have overwritten it. Alpha and clip travel
 * down as parameters instead, so one child's values do not reach its siblings.
 */
#include "engine/render/SceneDrawer.h"

#include "engine/render/DrawContext.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"

#include <cmath>

namespace Engine {

namespace {

bool Meets(const Rect& area, const PixelRect& clip)
{
    // Strict comparisons leave out a rectangle that merely touches: an area ending at x = 100 does
    // not meet a clip starting there.
    return area.x < float(clip.x + clip.w) && area.x + area.width > float(clip.x) && area.y < float(clip.y + clip.h) && area.y + area.height > float(clip.y);
}

float UnitScale(const SceneObject& object, float viewportScale)
{
    Vector2 scale = object.transform.WorldScale();
    // The smaller axis decides, and a mirrored one counts as positive: a world scale of (1.5, -1)
    // in a viewport scaled by 2 gives 2.
    return viewportScale * std::min(std::abs(scale.x), std::abs(scale.y));
}

class Walker {
public:
    explicit Walker(DrawContext& context)
        : context(context) { }

    void Object(const SceneObject& object, float alpha, const PixelRect& clip)
    {
        // Returning here leaves out the children too.
        if (!object.ActiveSelf() || object.IsTemplate())
            return;
        for (auto* group : object.GetComponents<CanvasGroup>())
            alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        if (alpha <= 0)
            return;
        ++objects;
        Enter(object, alpha, clip);
        for (auto& component : object.Components()) {
            if (component->enabled)
                component->Draw(context);
        }
        // A pass of its own, so that what DrawOver adds comes after the Draw of all the object's
        // components. Unlike the first pass it does not test `enabled`.
        for (auto& component : object.Components())
            component->DrawOver(context);

        bool clipsChildren = false;
        for (auto& component : object.Components())
            clipsChildren = clipsChildren || component->ClipsChildren();
        if (!clipsChildren) {
            auto culling = ScrollView::CullingFor(object);
            for (auto& child : object.Children()) {
                if (!culling || culling->Shows(*child))
                    Object(*child, alpha, clip);
            }
        } else if (PixelRect inner = Intersect(clip, PixelRect::Covering(context.area)); !inner.Empty()) {
            // `inner` was cut from context.area while that still described this object; the first
            // child overwrites it. An empty `inner` skips the children altogether.
            for (auto& child : object.Children())
                Object(*child, alpha, inner);
        }
        Enter(object, alpha, clip);
        for (auto& component : object.Components())
            component->DrawAfterChildren(context);
    }

    int objects = 0;

private:
    // Places the object in the context; the walk of its children changes it.
    void Enter(const SceneObject& object, float alpha, const PixelRect& clip)
    {
        context.object = &object;
        context.area = context.viewport.ToOutput(object.transform.WorldRect());
        context.unitScale = UnitScale(object, context.viewport.scale);
        context.alpha = alpha;
        context.widgetAlpha = alpha;
        // Dims the widget itself: the reduced value stays in the context and is not handed to the
        // children, which start from `alpha`.
        if (auto* selectable = object.GetComponent<Selectable>(); selectable && !selectable->IsInteractable())
            context.widgetAlpha *= DrawContext::DISABLED_ALPHA;
        context.clip = clip;
        context.onScreen = Meets(context.area, clip);
    }

    DrawContext& context;
};

}

int SceneDrawer::List(const Scene& scene, const Viewport& viewport, TextShaper& texts, DrawList& list)
{
    DrawContext context(list, viewport, texts, EventSystem::Focused());
    Walker walker(context);
    // The walk starts at full alpha with the canvas area as its clip, which clipping objects then
    // narrow.
    walker.Object(scene.Root(), 1, PixelRect::Covering(viewport.CanvasArea()));
    return walker.objects;
}

}
