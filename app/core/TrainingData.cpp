/*
 * Holds a level's computed parts: the initial reward rows, two nominal training lengths and the
 * table of field names. The lengths are worked out from the fields on each call, so nothing needs
 * refreshing after a field changes.
 */
#include "app/core/TrainingData.h"

#include "engine/scene/Fields.h"

namespace Model {

// A new level starts with three rows worth 0 points in the order of RewardState, so a row's index
// equals its grade until the list is replaced.
TrainingData::TrainingData()
    : rewards { { 0, Reward::RewardState::Easy }, { 0, Reward::RewardState::Normal }, { 0, Reward::RewardState::Hard } }
{
}

float TrainingData::GetAmount() const
{
    // Breath 4, exhale 6, holdIn 2 and holdOut 3 give a cycle of 15 seconds; 10 repetitions make
    // 150.
    float cycle = ((breath + exhale) + holdIn) + holdOut;
    return cycle * static_cast<float>(repetition);
}

// With 4 and 6 seconds and 10 repetitions this gives 100, whatever the holds are.
float TrainingData::GetSimpleAmount() const { return (breath + exhale) * static_cast<float>(repetition); }

void TrainingData::Describe(Engine::Fields<TrainingData>& f)
{
    f.Field("breath", &TrainingData::breath)
        .Field("exhale", &TrainingData::exhale)
        .Field("holdIn", &TrainingData::holdIn)
        .Field("holdOut", &TrainingData::holdOut)
        .Field("repetition", &TrainingData::repetition)
        .Field("controlPause", &TrainingData::controlPause)
        .Field("walkBreathData", &TrainingData::walkBreathData)
        .Field("mouseBreathData", &TrainingData::mouseBreathData)
        .Field("pushUpBreathData", &TrainingData::pushUpBreathData)
        .Field("studyData", &TrainingData::studyData)
        .Field("level", &TrainingData::level)
        .Field("experienceNeed", &TrainingData::experienceNeed)
        .Field("previous", &TrainingData::previous)
        .Field("rewards", &TrainingData::rewards);
}

}
