#pragma once

#include "engine/core/Event.h"

#include <functional>
#include <memory>
#include <string>

namespace Engine {

// What a rewarded advert grants when it has been watched.
struct AdReward {
    std::string type;
    double amount = 0;
};

// A request for an advert; the application asks with no options.
struct AdRequest { };

// One rewarded advert of an advertising service: created for an ad unit, loaded once, shown
// once. Its events run on the frame thread.
class RewardedAd {
public:
    virtual ~RewardedAd() = default;

    Event<RewardedAd&> OnAdLoaded;
    Event<RewardedAd&, const AdReward&> OnUserEarnedReward;
    Event<RewardedAd&> OnAdClosed;

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    // Shows a loaded advert; an advert that is not loaded ignores it.
    virtual void Show() = 0;

    const std::string& AdUnit() const { return adUnit; }

protected:
    explicit RewardedAd(std::string adUnit)
        : adUnit(std::move(adUnit)) { }

private:
    std::string adUnit;
};

// The operations of an advertising service that the application uses.
class AdvertService {
public:
    virtual ~AdvertService() = default;
    // Starts the service; `onInitialized` runs when it is ready (possibly at once).
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnit) = 0;
};

// The advertising service of the process. A desktop has no mobile advertising SDK, so the
// default is the local house service (HouseAdverts); tests and other platforms may replace it.
class Adverts {
public:
    static AdvertService& Current();
    // Replaces the service; null returns to the house service.
    static void Set(std::unique_ptr<AdvertService> service);
};

}
