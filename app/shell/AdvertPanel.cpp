/*
 * Presents house adverts on a panel: Awake registers a presenter that remembers the advert and
 * shows the panel, and Close hides the panel and finishes the advert. The advert is held weakly,
 * so the panel does not keep it alive.
 */
#include "app/shell/AdvertPanel.h"

#include "app/shell/Fader.h"
#include "app/shell/ShellModule.h"
#include "app/shell/UIVisibility.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/services/Device.h"
#include "engine/services/HouseAdverts.h"
#include "engine/ui/CanvasGroup.h"

namespace Core {

void AdvertPanel::Awake()
{
    group = GetComponent<Engine::CanvasGroup>();
    std::weak_ptr<const void> token = GetLifeToken();
    Engine::HouseAdverts::SetPresenter([this, token](const std::shared_ptr<Engine::HouseAdverts::Ad>& ad) {
        // The presenter captures a bare this, so the token is tested before any member is touched.
        // With the panel gone nobody could press close, so the advert is finished at once.
        if (token.expired()) {
            ad->Finish();
            return;
        }
        shown = ad;
        showing = true;
        UIVisibility::State(group.get(), true);
        // With a fader the panel comes in softly; it takes presses from the start.
        if (auto* fader = GetComponent<Fader>(); fader && group) {
            group->alpha = 0;
            fader->FadeIn();
        }
    });
}

void AdvertPanel::OnDestroy() { Engine::HouseAdverts::SetPresenter({}); }

void AdvertPanel::Close()
{
    if (!showing)
        return;
    // Cleared before Finish, so that a second Close, even one made from within it, returns at the
    // test above.
    showing = false;
    UIVisibility::State(group.get(), false);
    if (auto ad = std::static_pointer_cast<Engine::HouseAdverts::Ad>(shown.lock()))
        ad->Finish();
    shown.reset();
}

void AdvertPanel::OpenStore()
{
    if (auto opened = Engine::Device::OpenURL(ShellModule::Settings().storeUrl); !opened)
        Engine::Log::Warning("AdvertPanel::OpenStore(): " + opened.GetError().message);
}

void AdvertPanel::Describe(Engine::Fields<AdvertPanel>& f) { f.Operation("Close", &AdvertPanel::Close).Operation("OpenStore", &AdvertPanel::OpenStore); }

}
