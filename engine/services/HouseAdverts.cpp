#include "engine/services/HouseAdverts.h"

#include "engine/services/Tweens.h"

namespace Engine {

namespace {

HouseAdverts::Presenter& CurrentPresenter()
{
    static HouseAdverts::Presenter presenter;
    return presenter;
}

std::unique_ptr<AdvertService>& Service()
{
    static std::unique_ptr<AdvertService> service;
    return service;
}

}

AdvertService& Adverts::Current()
{
    auto& service = Service();
    if (!service)
        service = std::make_unique<HouseAdverts>();
    return *service;
}

void Adverts::Set(std::unique_ptr<AdvertService> service) { Service() = std::move(service); }

void HouseAdverts::SetPresenter(Presenter presenter) { CurrentPresenter() = std::move(presenter); }

bool HouseAdverts::HasPresenter() { return bool(CurrentPresenter()); }

void HouseAdverts::Initialize(std::function<void()> onInitialized)
{
    if (onInitialized)
        onInitialized();
}

std::shared_ptr<RewardedAd> HouseAdverts::CreateRewardedAd(const std::string& adUnit) { return std::make_shared<Ad>(adUnit); }

void HouseAdverts::Ad::LoadAd(const AdRequest&)
{
    if (loading || loaded)
        return;
    loading = true;
    // The delay runs on frame time, as a real network load would finish in a later frame. The
    // tween holds the advert only weakly: a dropped advert never loads.
    std::weak_ptr<Ad> self = weak_from_this();
    Tweens::Custom(this, LOAD_DELAY, [](float) {})->OnComplete([self] {
        if (auto ad = self.lock()) {
            ad->loading = false;
            ad->loaded = true;
            ad->OnAdLoaded.Invoke(*ad);
        }
    });
}

void HouseAdverts::Ad::Show()
{
    if (!loaded || showing || finished)
        return;
    showing = true;
    if (auto& presenter = CurrentPresenter())
        presenter(shared_from_this());
    else
        Finish();
}

void HouseAdverts::Ad::Finish()
{
    if (!showing)
        return;
    showing = false;
    finished = true;
    loaded = false;
    // Handlers may drop the last reference to this advert (a reload replaces it).
    auto keep = shared_from_this();
    OnUserEarnedReward.Invoke(*this, AdReward { "house", 1 });
    OnAdClosed.Invoke(*this);
}

}
