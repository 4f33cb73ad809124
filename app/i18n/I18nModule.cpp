/*
 * Registers the translated text asset and four components that use or depend on the language, each
 * under the name given as a string.
 */
#include "app/i18n/I18nModule.h"

#include "app/i18n/SpokenLabel.h"
#include "app/i18n/TranslateData.h"
#include "app/i18n/TranslateText.h"
#include "app/i18n/TranslateTmp.h"
#include "app/i18n/VisibleObjectByLocalization.h"
#include "engine/scene/Fields.h"

namespace I18nModule {

void RegisterTypes()
{
    using Engine::TypeRegistry;
    // The text is registered as an asset, the rest as components, because those sit on scene
    // objects.
    TypeRegistry::RegisterAsset<Model::TranslateData>("TranslateData");
    TypeRegistry::RegisterComponent<Model::TranslateText>("TranslateText");
    TypeRegistry::RegisterComponent<Model::TranslateTmp>("TranslateTmp");
    TypeRegistry::RegisterComponent<Core::VisibleObjectByLocalization>("VisibleObjectByLocalization");
    TypeRegistry::RegisterComponent<Model::SpokenLabel>("SpokenLabel");
}

}
