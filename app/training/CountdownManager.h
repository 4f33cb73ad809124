#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Text.h"

namespace Engine {
template<typename T>
class Fields;
}

namespace Core {

// A minutes-and-seconds clock on the frame loop, counting down (inverse) or up. It reports its
// value every frame while it runs. Counting down it does not stop at zero: the value goes on
// below zero and the label stays at 00:00.
class CountdownManager : public Engine::Component {
public:
    // Raised every running frame with the clock's new value in seconds.
    Engine::Event<float> updateTime;
    Engine::Ref<Engine::Text> timer;
    // True counts down, false counts up.
    bool inverse = false;

    float AmountTime() const { return amountTime; }
    void SetAmountTime(float value) { amountTime = value; }
    bool IsRunning() const { return isRunning; }
    void SetIsRunning(bool value) { isRunning = value; }

    // Sets the value in seconds and shows it; running or stopped stays as it is.
    void Initialize(float duration);
    void Run() { isRunning = true; }
    void Pause() { isRunning = false; }
    // Writes "mm:ss"; negative parts show as 0, minutes past 99 show all their digits.
    void UpdateTime(int minutes, int seconds);

    // Advances the value by the frame's time, reports it, then shows it.
    void Update() override;

    // The label text for a value in seconds: seconds rounded half to even, 60 carried into the
    // minutes, negative values shown as 00:00.
    static std::string Format(float time);

    static void Describe(Engine::Fields<CountdownManager>& f);

private:
    void Show(float time);

    float amountTime = 0;
    bool isRunning = false;
};

}
