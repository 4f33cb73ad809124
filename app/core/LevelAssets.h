/*
 * Gives the core enumerations their text names and defines assets that hold a level's settings for
 * single exercise kinds. Each asset keeps its values in plain fields, with accessors to read them
 * and a Describe that lists the fields to the runtime. The walk and push-up assets share one set
 * of phase lengths and one field list.
 */
#pragma once

#include "app/core/Enums.h"
#include "app/core/IBreath.h"
#include "engine/assets/Asset.h"
#include "engine/scene/EnumNames.h"
#include "engine/scene/FieldsFwd.h"

#include <cstdint>

// Names are matched to values by position, counted from 0: "Exhale" stands third and so belongs to
// SectorType::Exhale, which is 2.
KELVARA_ENUM_NAMES(Core::SectorType, "Breath", "HoldIn", "Exhale", "HoldOut")
KELVARA_ENUM_NAMES(Core::BreathState, "Default", "Running", "Paused")
KELVARA_ENUM_NAMES(Core::CountDown, "Breath", "ControlPause", "WalkBreath", "MouseBreath", "PushUpBreath", "PhaseBreath")
KELVARA_ENUM_NAMES(Core::ControlPauseState, "Deadly", "Sick", "Avarage", "Trained", "Good", "VeryGood", "Astronaut", "Mage", "Demigod", "God")

namespace Model {

// The control pause settings of a level: the countdown length and the grade it shows.
class ControlPause : public Engine::Asset {
public:
    std::int32_t Time() const { return time; }
    Core::ControlPauseState State() const { return state; }

    static void Describe(Engine::Fields<ControlPause>& f);

    std::int32_t time = 0;
    Core::ControlPauseState state = Core::ControlPauseState::Deadly;
};

// The length of a level's mouth-breath test, in seconds.
class MouseBreathData : public Engine::Asset {
public:
    std::int32_t Time() const { return time; }
    static void Describe(Engine::Fields<MouseBreathData>& f);
    std::int32_t time = 0;
};

// Phase lengths authored for another exercise kind; the modes run on the level's own lengths.
class PhaseLengths : public Engine::Asset, public Interfaces::IBreath {
public:
    float Breath() const override { return breath; }
    float HoldIn() const override { return holdIn; }
    float Exhale() const override { return exhale; }
    float HoldOut() const override { return holdOut; }

    // A template because each concrete asset has its own Fields type; the derived Describe passes
    // it in, and T follows from it.
    template<typename T>
    static void DescribeLengths(Engine::Fields<T>& f)
    {
        f.Field("breath", &T::breath).Field("exhale", &T::exhale).Field("holdIn", &T::holdIn).Field("holdOut", &T::holdOut);
    }

    float breath = 0;
    float exhale = 0;
    float holdIn = 0;
    float holdOut = 0;
};

// Adds no data of its own: the separate type gives it its own name and Describe.
class WalkBreathData : public PhaseLengths {
public:
    static void Describe(Engine::Fields<WalkBreathData>& f);
};

// Differs from the walk lengths by type alone, so the two cannot be mixed up.
class PushUpBreathData : public PhaseLengths {
public:
    static void Describe(Engine::Fields<PushUpBreathData>& f);
};

}
