#pragma once

#include "app/core/ControlPause.h"
#include "app/core/IBreath.h"
#include "app/core/MouseBreathData.h"
#include "app/core/PushUpBreathData.h"
#include "app/core/Reward.h"
#include "app/core/StudyData.h"
#include "app/core/WalkBreathData.h"
#include "engine/assets/Asset.h"
#include "engine/scene/FieldsFwd.h"

#include <cstdint>
#include <vector>

namespace Model {

// One level of the ladder: its four phase lengths in seconds, repetitions per training,
// experience need, rewards, and the settings of the other exercise kinds.
class TrainingData : public Engine::Asset, public Interfaces::IBreath {
public:
    TrainingData();

    float Breath() const override { return breath; }
    float Exhale() const override { return exhale; }
    float HoldIn() const override { return holdIn; }
    float HoldOut() const override { return holdOut; }
    std::int32_t Repetition() const { return repetition; }
    const Model::ControlPause* ControlPause() const { return controlPause; }
    const Model::WalkBreathData* WalkBreathData() const { return walkBreathData; }
    const Model::MouseBreathData* MouseBreathData() const { return mouseBreathData; }
    const Model::PushUpBreathData* PushUpBreathData() const { return pushUpBreathData; }
    const Model::StudyData* StudyData() const { return studyData; }
    std::int32_t Level() const { return level; }
    std::int32_t ExperienceNeed() const { return experienceNeed; }
    const TrainingData* Previous() const { return previous; }
    const std::vector<Reward>& Rewards() const { return rewards; }

    // The nominal length of one training: the four phases summed in single precision, times the
    // repetitions.
    float GetAmount() const;
    // The nominal length with both holds skipped.
    float GetSimpleAmount() const;

    static void Describe(Engine::Fields<TrainingData>& f);

    float breath = 0;
    float exhale = 0;
    float holdIn = 0;
    float holdOut = 0;
    std::int32_t repetition = 0;
    const Model::ControlPause* controlPause = nullptr;
    const Model::WalkBreathData* walkBreathData = nullptr;
    const Model::MouseBreathData* mouseBreathData = nullptr;
    const Model::PushUpBreathData* pushUpBreathData = nullptr;
    const Model::StudyData* studyData = nullptr;
    std::int32_t level = 0;
    std::int32_t experienceNeed = 0;
    const TrainingData* previous = nullptr;
    std::vector<Reward> rewards;
};

// The phase mode's view of a level: inhale and exhale unchanged, both holds 0.
class PhaseBreathData : public Interfaces::IBreath {
public:
    explicit PhaseBreathData(const TrainingData& data)
        : data(&data) { }

    float Breath() const override { return data->breath; }
    float HoldIn() const override { return 0; }
    float Exhale() const override { return data->exhale; }
    float HoldOut() const override { return 0; }

    const TrainingData* data;
};

}
