#pragma once

#include "app/training/BreathManager.h"
#include "app/training/IRewardController.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <set>
#include <utility>

namespace Engine {
template<typename T> class Fields;
}
namespace Model {
class TrainingData;
}

namespace Controller {

// The rating of a finished breathing training, on the completion dialog's object. The dialog's
// buttons call CompleteTraining with the rating; the level's reward for it is added to the
// ladder, and the training and the training day are counted and ticked on the checklist.
class RewardController : public Engine::Component, public Interfaces::IRewardController {
public:
    // The page whose training finished last; none until a training first finishes.
    Managers::BreathManager* BreathManager() const { return breathManager.get(); }
    // Called as the page's training ends, before the dialog opens: the level the page ran is
    // kept from this moment, so that a level chosen before the rating does not change the reward.
    void SetBreathManager(Managers::BreathManager* manager) override;
    // The level of the training that finished last; none until a training first finishes.
    const Model::TrainingData* FinishedLevel() const { return finishedLevel; }

    // `type` is the rating: 0 Easy, 1 Normal, 2 Hard. The reward is the finished level's, whatever
    // is selected now. Grants again when called again, and does not close the dialog. A level
    // without a reward row for the rating is an authoring error: it is logged once and nothing is
    // granted, counted or ticked.
    void CompleteTraining(int type);

    static void Describe(Engine::Fields<RewardController>& f);

private:
    Engine::Ref<Managers::BreathManager> breathManager;
    const Model::TrainingData* finishedLevel = nullptr;
    // (level, rating) pairs already reported as missing a reward row.
    std::set<std::pair<int, int>> reported;
};

}
