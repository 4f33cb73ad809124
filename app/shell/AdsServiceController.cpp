/*
 * Keeps a rewarded advert ready in a cycle: Awake creates and loads the first, ShowAd shows it
 * once it has loaded, and its closing leads back to CreateAndLoadRewardedAd for the next.
 */
#include "app/shell/AdsServiceController.h"

#include "app/shell/ShellModule.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/services/Adverts.h"

namespace Core {

void AdsServiceController::Awake() { CreateAndLoadRewardedAd(); }

void AdsServiceController::CreateAndLoadRewardedAd()
{
    auto& service = Engine::Adverts::Current();
    service.Initialize([] {});
    rewardedAd = service.CreateRewardedAd(ShellModule::Settings().advertUnit);
    rewardedAd->LoadAd(Engine::AdRequest {});
    // The handlers capture a bare this, so each subscription is made with this component's life
    // token. They belong to one advert, which is why every new advert is subscribed again.
    auto token = GetLifeToken();
    rewardedAd->OnAdLoaded.Add(token, [this](Engine::RewardedAd& sender) { HandleRewardedAdLoaded(sender); });
    rewardedAd->OnUserEarnedReward.Add(token, [this](Engine::RewardedAd& sender, const Engine::AdReward& reward) { HandleUserEarnedReward(sender, reward); });
    rewardedAd->OnAdClosed.Add(token, [this](Engine::RewardedAd& sender) { HandleRewardedAdClosed(sender); });
}

void AdsServiceController::ShowAd()
{
    // The pointer is empty until the first advert is created, and a fresh advert may still be
    // loading.
    if (rewardedAd && rewardedAd->IsLoaded())
        rewardedAd->Show();
}

void AdsServiceController::HandleRewardedAdLoaded(Engine::RewardedAd&) { Engine::Log::Info("HandleRewardedAdLoaded event received"); }

void AdsServiceController::HandleUserEarnedReward(Engine::RewardedAd&, const Engine::AdReward&) { }

void AdsServiceController::HandleRewardedAdClosed(Engine::RewardedAd&) { CreateAndLoadRewardedAd(); }

void AdsServiceController::Describe(Engine::Fields<AdsServiceController>& f) { f.Operation("ShowAd", &AdsServiceController::ShowAd); }

}
