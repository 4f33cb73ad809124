/*
 * Switches its object on or off at creation, by the device's own language rather than the cached
 * display language.
 */
#include "app/i18n/VisibleObjectByLocalization.h"

#include "app/i18n/TranslateController.h"
#include "engine/scene/SceneObject.h"

namespace Core {

void VisibleObjectByLocalization::Awake()
{
    Object().SetActive(TranslateController::IsRussianSpeaking(TranslateController::DeviceLanguage()));
}

}
