#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <memory>

namespace Engine {
class CanvasGroup;
template<typename T>
class Fields;
}

namespace Core {

// The full-screen house advert: while the local advertising service is in use it presents every
// shown advert on this panel (the other application's store link and a close button). Closing
// the panel finishes the advert, which grants its reward and closes it.
class AdvertPanel : public Engine::Component {
public:
    // Found on this object at creation.
    Engine::Ref<Engine::CanvasGroup> group;

    void Awake() override;
    void OnDestroy() override;
    // Bound to the close button.
    void Close();
    // Bound to the store link.
    void OpenStore();
    bool IsShowing() const { return showing; }

    static void Describe(Engine::Fields<AdvertPanel>& f);

private:
    std::weak_ptr<void> shown;
    bool showing = false;
};

}
