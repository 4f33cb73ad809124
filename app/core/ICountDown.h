#pragma once

#include "app/core/Enums.h"

namespace Controller::Save {
class Training;
}

namespace Interfaces {

// One exercise page, driven by the level list and the exercise switcher without knowing its kind.
class ICountDown {
public:
    virtual ~ICountDown() = default;
    virtual Core::CountDown Type() const = 0;
    virtual Controller::Save::Training* ActiveTraining() const = 0;
    // Adopts the level record and refreshes the page from it.
    virtual void SetActiveTraining(Controller::Save::Training* training) = 0;
    // Whether the exercise is under way; answering true first stops it through the play control.
    virtual bool IsRunning() = 0;
    virtual void Visibility(bool state) = 0;
    // Adopts the currently selected level record.
    virtual void Reset() = 0;
};

}
