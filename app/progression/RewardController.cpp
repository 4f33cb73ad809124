/*
 * Turns the rating of a finished training into experience and counts. SetBreathManager has to come
 * first, as it captures the page and its level data; CompleteTraining then looks up the reward row
 * and updates the ladder, the user's counts and the checklist in that order.
 */
#include "app/progression/RewardController.h"

#include "app/core/TrainingData.h"
#include "app/progression/TrainingController.h"
#include "app/store/SaveUserController.h"
#include "app/training/BreathManager.h"
#include "engine/core/Log.h"
#include "engine/scene/Fields.h"

namespace Controller {

void RewardController::Describe(Engine::Fields<RewardController>& f)
{
    f.Operation("CompleteTraining", &RewardController::CompleteTraining);
}

void RewardController::SetBreathManager(Managers::BreathManager* manager)
{
    breathManager = manager;
    // A null manager or a page without a record clears the level, and CompleteTraining then logs
    // an error and grants nothing.
    Controller::Save::Training* record = manager ? manager->ActiveTraining() : nullptr;
    finishedLevel = record ? record->data : nullptr;
}

void RewardController::CompleteTraining(int type)
{
    if (!breathManager || !finishedLevel) {
        Engine::Log::Error("Controller::RewardController::CompleteTraining(): no finished training to rate");
        return;
    }
    TrainingController& ladder = TrainingController::Instance();
    const Model::Reward* reward = nullptr;
    // The first row with this rating wins; a later duplicate is ignored.
    for (const Model::Reward& row : finishedLevel->Rewards()) {
        if (static_cast<int>(row.state) == type) {
            reward = &row;
            break;
        }
    }
    if (!reward) {
        // insert reports true only for a new pair, so level 7 with rating 2 is logged once and
        // then stays quiet.
        if (reported.insert({ finishedLevel->Level(), type }).second) {
            Engine::Log::Error("Controller::RewardController::CompleteTraining(): level " + std::to_string(finishedLevel->Level())
                + " has no reward row for rating " + std::to_string(type) + "; nothing is granted");
        }
        return;
    }
    ladder.AddExperience(reward->value);
    Controller::Save::SaveUserController::AddTraining();
    Controller::Save::SaveUserController::AddTrainingDay();
    // Ticks from trainingCount, so after the count has been raised.
    if (breathManager->TrainingController())
        breathManager->TrainingController()->Check();
}

}
