#pragma once

#include "app/core/Singleton.h"

#include <memory>

namespace Engine {
class RewardedAd;
struct AdReward;
template<typename T>
class Fields;
}

namespace Core {

// Starts the advertising service and keeps one rewarded advert loaded; a closed advert is
// replaced by a new one at once.
class AdsServiceController : public Singleton<AdsServiceController> {
public:
    // The current advert; replaced on every reload.
    std::shared_ptr<Engine::RewardedAd> rewardedAd;

    void Awake() override;
    // Initializes the service, then creates, loads and subscribes a new advert.
    void CreateAndLoadRewardedAd();
    // Shows the advert when it has loaded; otherwise does nothing.
    void ShowAd();

    void HandleRewardedAdLoaded(Engine::RewardedAd& sender);
    void HandleUserEarnedReward(Engine::RewardedAd& sender, const Engine::AdReward& reward);
    void HandleRewardedAdClosed(Engine::RewardedAd& sender);

    static void Describe(Engine::Fields<AdsServiceController>& f);
};

}
