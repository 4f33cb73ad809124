/*
 * Forces an immediate layout rebuild of its own rectangle in Start, and describes no fields.
 */
#include "app/shell/ResetWidthComponent.h"

#include "engine/scene/Fields.h"
#include "engine/ui/LayoutGroup.h"

namespace Core {

void ResetWidthComponent::Start() { Engine::LayoutRebuilder::ForceRebuildLayoutImmediate(Rect()); }

void ResetWidthComponent::Describe(Engine::Fields<ResetWidthComponent>&) { }

}
