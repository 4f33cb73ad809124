#pragma once

namespace I18nModule {

// Registers the localized text asset and the components that show localized texts.
void RegisterTypes();

}
