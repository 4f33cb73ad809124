#pragma once

#include "engine/services/SystemLanguage.h"

namespace Core {

// The display language of the process: Russian on Belarusian, Russian and Ukrainian devices,
// English everywhere else.
class TranslateController {
public:
    // The current display language, always Russian or English. Chosen from the device's language
    // on the first call and never changed afterwards.
    static Engine::SystemLanguage Language();

    // The display language for a device language.
    static Engine::SystemLanguage Choose(Engine::SystemLanguage device);
    // Whether the device language is one of those shown in Russian.
    static bool IsRussianSpeaking(Engine::SystemLanguage device);
    // The device's language as the runtime reports it.
    static Engine::SystemLanguage DeviceLanguage();
};

}
