#pragma once

#include "engine/services/Adverts.h"

#include <functional>
#include <memory>

namespace Engine {

// The local advertising service: an advert "loads" after LOAD_DELAY seconds of frame time and is
// "shown" by a presenter, a full-screen panel of the application that calls Finish() when the
// user closes it. Without a presenter a shown advert finishes at once. Frame thread only.
class HouseAdverts : public AdvertService {
public:
    static constexpr float LOAD_DELAY = 0.5f;

    // One house advert.
    class Ad : public RewardedAd, public std::enable_shared_from_this<Ad> {
    public:
        explicit Ad(std::string adUnit)
            : RewardedAd(std::move(adUnit)) { }

        void LoadAd(const AdRequest& request) override;
        bool IsLoaded() const override { return loaded; }
        void Show() override;
        bool IsShowing() const { return showing; }
        // The user has watched and closed the panel: grants the reward, then closes the advert.
        void Finish();

    private:
        bool loading = false;
        bool loaded = false;
        bool showing = false;
        bool finished = false;
    };

    // Receives each advert that is shown; the presenter calls Finish() on it when it closes.
    using Presenter = std::function<void(const std::shared_ptr<Ad>& ad)>;
    static void SetPresenter(Presenter presenter);
    static bool HasPresenter();

    void Initialize(std::function<void()> onInitialized) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnit) override;
};

}
