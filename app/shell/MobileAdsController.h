#pragma once

#include "engine/scene/Component.h"

#include <memory>

namespace Engine {
class RewardedAd;
struct AdReward;
template<typename T>
class Fields;
}

namespace Controller {

// The watch-advert button's advert: its own rewarded advert, loaded before the first frame and
// replaced after each close. It relies on AdsServiceController to have initialized the service.
class MobileAdsController : public Engine::Component {
public:
    std::shared_ptr<Engine::RewardedAd> rewardedAd;

    void Start() override;
    void CreateAndLoadRewardedAd();
    // Shows the advert when it has loaded and logs "ChoseToWatchAd"; otherwise does nothing.
    void ChoseToWatchAd();

    void HandleUserEarnedReward(Engine::RewardedAd& sender, const Engine::AdReward& reward);
    void HandleRewardedAdClosed(Engine::RewardedAd& sender);

    static void Describe(Engine::Fields<MobileAdsController>& f);
};

}
