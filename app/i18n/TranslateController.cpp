/*
 * Reduces the device's language to one of the two display languages. The language code from the
 * device becomes an enum value, which is tested against the group shown in Russian, and Language
 * keeps the first answer for the rest of the process.
 */
#include "app/i18n/TranslateController.h"

#include "engine/services/Device.h"

namespace Core {

Engine::SystemLanguage TranslateController::Language()
{
    // A function-local static is initialized once, even with several threads calling, so a device
    // language set after the first call has no effect here.
    static const Engine::SystemLanguage language = Choose(DeviceLanguage());
    return language;
}

Engine::SystemLanguage TranslateController::Choose(Engine::SystemLanguage device)
{
    // Ukrainian gives Russian; German, or a language of Unknown, gives English.
    return IsRussianSpeaking(device) ? Engine::SystemLanguage::Russian : Engine::SystemLanguage::English;
}

bool TranslateController::IsRussianSpeaking(Engine::SystemLanguage device)
{
    using Engine::SystemLanguage;
    return device == SystemLanguage::Belarusian || device == SystemLanguage::Russian || device == SystemLanguage::Ukrainian;
}

Engine::SystemLanguage TranslateController::DeviceLanguage()
{
    return Engine::SystemLanguageFromCode(Engine::Device::SystemLanguage());
}

}
