/*
 * Drives the two advert controllers against a house advert service that counts its calls, from
 * loading through showing and closing to the reload. The service is installed globally before a
 * scene loads, and the controllers reach it from there. Loading takes simulated time, so the tests
 * step frames before they expect an advert to be ready. Results are read from the controllers, the
 * panel, the counters and the captured log lines.
 */
#include "app/shell/AdsServiceController.h"
#include "app/shell/AdvertPanel.h"
#include "app/shell/MobileAdsController.h"
#include "engine/services/Adverts.h"
#include "engine/services/HouseAdverts.h"
#include "engine/services/Tweens.h"
#include "engine/ui/CanvasGroup.h"
#include "tests/shell/ShellTestScene.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A service that counts its initializations and the adverts it made.
class CountingService : public Engine::HouseAdverts {
public:
    int initializations = 0;
    int created = 0;
    void Initialize(std::function<void()> done) override
    {
        ++initializations;
        HouseAdverts::Initialize(std::move(done));
    }
    std::shared_ptr<Engine::RewardedAd> CreateRewardedAd(const std::string& unit) override
    {
        ++created;
        return HouseAdverts::CreateRewardedAd(unit);
    }
};

class AdvertsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::Tweens::KillAll();
        auto owned = std::make_unique<CountingService>();
        // The raw pointer is taken before ownership moves into Adverts; it serves for reading the
        // counters until TearDown replaces the service.
        service = owned.get();
        Engine::Adverts::Set(std::move(owned));
    }
    void TearDown() override
    {
        // The service, the presenter and the tweens are static state that would otherwise reach
        // the next test. The fixture's scene still exists at this point.
        Engine::Adverts::Set(nullptr);
        Engine::HouseAdverts::SetPresenter({});
        Engine::Tweens::KillAll();
    }
    void Wait(float seconds)
    {
        // Many short frames instead of one long one: Wait(1) makes ten steps of 0.1 s.
        for (float t = 0; t < seconds; t += 0.1f)
            test.Step(0.1f);
    }

    StoreTest::StoreSandbox sandbox;
    CountingService* service = nullptr;
    ShellTestScene test;
};

TEST_F(AdvertsTest, WatchingBeforeTheAdvertLoadedDoesNothingAndLogsNothing)
{
    test.Load(R"({"name": "Ads", "components": {"AdsServiceController": {}, "MobileAdsController": {}}})");
    auto& watch = test.Get<Controller::MobileAdsController>("Ads");
    // One frame is enough for the advert object to exist, but not for it to load.
    test.Step(0.1f);
    ASSERT_TRUE(watch.rewardedAd);
    watch.ChoseToWatchAd();
    EXPECT_TRUE(sandbox.LinesContaining("ChoseToWatchAd").empty());
    EXPECT_TRUE(sandbox.LinesContaining("HandleRewardedAdLoaded").empty());
    Wait(1);
    EXPECT_EQ(sandbox.LinesContaining("HandleRewardedAdLoaded event received").size(), 1u);
    EXPECT_TRUE(watch.rewardedAd->IsLoaded());
}

TEST_F(AdvertsTest, ClosingTheHousePanelReloadsBothAdvertsWithNewObjects)
{
    test.Load(R"({"name": "Root", "children": [
        {"name": "Ads", "components": {"AdsServiceController": {}, "MobileAdsController": {}}},
        {"name": "Panel", "components": {"CanvasGroup": {"alpha": 0}, "AdvertPanel": {}}}]})");
    // This local hides the fixture's counting service, which is why the counters are read through
    // this->service.
    auto& service = test.Get<Core::AdsServiceController>("Root/Ads");
    auto& watch = test.Get<Controller::MobileAdsController>("Root/Ads");
    auto& panel = test.Get<Core::AdvertPanel>("Root/Panel");
    Wait(1);
    EXPECT_EQ(this->service->initializations, 1);
    // Holding the old adverts keeps their addresses in use, so a different pointer later proves a
    // new object.
    auto first = watch.rewardedAd;
    auto firstService = service.rewardedAd;

    watch.ChoseToWatchAd();
    EXPECT_EQ(sandbox.LinesContaining("ChoseToWatchAd").size(), 1u);
    EXPECT_TRUE(panel.IsShowing());
    EXPECT_EQ(panel.group->alpha, 1.0f);
    panel.Close();
    EXPECT_EQ(panel.group->alpha, 0.0f);
    EXPECT_NE(watch.rewardedAd, first);
    EXPECT_FALSE(watch.rewardedAd->IsLoaded());
    Wait(1);
    EXPECT_TRUE(watch.rewardedAd->IsLoaded());

    // The service's own advert: a close initializes the service again and makes a new advert.
    service.ShowAd();
    panel.Close();
    EXPECT_NE(service.rewardedAd, firstService);
    EXPECT_EQ(this->service->initializations, 2);
    // Two adverts at the start and one for each of the two closes.
    EXPECT_EQ(this->service->created, 4);
    Wait(1);
    EXPECT_EQ(sandbox.LinesContaining("HandleRewardedAdLoaded event received").size(), 2u);
}

}
