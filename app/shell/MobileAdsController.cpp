/*
 * Keeps one rewarded advert ready at a time. Start creates and loads the first; ChoseToWatchAd
 * shows it once loaded, and its close event leads back to CreateAndLoadRewardedAd, which puts a
 * new advert in `rewardedAd`.
 */
#include "app/shell/MobileAdsController.h"

#include "app/shell/ShellModule.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"
#include "engine/services/Adverts.h"

namespace Controller {

void MobileAdsController::Start() { CreateAndLoadRewardedAd(); }

void MobileAdsController::CreateAndLoadRewardedAd()
{
    rewardedAd = Engine::Adverts::Current().CreateRewardedAd(ShellModule::Settings().advertUnit);
    auto token = GetLifeToken();
    // Both handlers are added before LoadAd, so they are in place for whatever the load leads to.
    // They capture `this` and are tied to this component's life token.
    rewardedAd->OnUserEarnedReward.Add(token, [this](Engine::RewardedAd& sender, const Engine::AdReward& reward) { HandleUserEarnedReward(sender, reward); });
    rewardedAd->OnAdClosed.Add(token, [this](Engine::RewardedAd& sender) { HandleRewardedAdClosed(sender); });
    rewardedAd->LoadAd(Engine::AdRequest {});
}

void MobileAdsController::ChoseToWatchAd()
{
    // After a close the new advert may still be loading; a press in that time does nothing.
    if (!rewardedAd || !rewardedAd->IsLoaded())
        return;
    rewardedAd->Show();
    Engine::Log::Info("ChoseToWatchAd");
}

void MobileAdsController::HandleUserEarnedReward(Engine::RewardedAd&, const Engine::AdReward&) { }

void MobileAdsController::HandleRewardedAdClosed(Engine::RewardedAd&) { CreateAndLoadRewardedAd(); }

void MobileAdsController::Describe(Engine::Fields<MobileAdsController>& f) { f.Operation("ChoseToWatchAd", &MobileAdsController::ChoseToWatchAd); }

}
