#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/FieldsFwd.h"
#include "engine/scene/Ref.h"
#include "engine/ui/Toggle.h"

namespace Core {

// The settings' self-voicing switch (//Settings/SpeakInterface), off by default. Its toggle shows
// whether the interface speaks now (the setting, or --speak for the run) and a press stores the
// choice in the preferences.
class SpeechSetting : public Engine::Component {
public:
    static constexpr const char* KEY = "Speak_Interface";

    // The toggle on this object, found at creation.
    Engine::Ref<Engine::Toggle> toggle;

    // The stored choice.
    static bool Stored();

    void Awake() override;

    static void Describe(Engine::Fields<SpeechSetting>& f);
};

}
