/*
 * Defines the common base of assets that carry four phase lengths. Code that knows only IBreath
 * can read them, and derived assets reuse the field list here.
 */
#pragma once

#include "app/core/EnumNames.h"
#include "app/core/IBreath.h"
#include "engine/assets/Asset.h"
#include "engine/scene/FieldsFwd.h"

namespace Model {

// Phase lengths authored for another exercise kind; the modes run on the level's own lengths.
class PhaseLengths : public Engine::Asset, public Interfaces::IBreath {
public:
    float Breath() const override { return breath; }
    float HoldIn() const override { return holdIn; }
    float Exhale() const override { return exhale; }
    float HoldOut() const override { return holdOut; }

    // Takes the derived asset's own Fields type, so a new kind needs just a Describe that calls
    // this.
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

}
