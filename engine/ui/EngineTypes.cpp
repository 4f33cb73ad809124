/*
 * Enters the engine's UI components, its audio source and the audio clip asset type into the type
 * registry under fixed names. Registration is explicit: a further component needs its include
 * above and its own line in the function below.
 */
#include "engine/ui/EngineTypes.h"

#include "engine/assets/AudioClip.h"
#include "engine/assets/AudioSource.h"
#include "engine/scene/Fields.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutSwitch.h"
#include "engine/ui/LineRenderer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextHeightFitter.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "engine/ui/VirtualList.h"

namespace Engine {

// The names are string literals, independent of the C++ identifiers, so renaming a class leaves
// its registered name unchanged until the string is edited too.
void RegisterEngineTypes()
{
    TypeRegistry::RegisterComponent<CanvasGroup>("CanvasGroup");
    TypeRegistry::RegisterComponent<Image>("Image");
    TypeRegistry::RegisterComponent<Text>("Text");
    TypeRegistry::RegisterComponent<RichText>("RichText");
    TypeRegistry::RegisterComponent<TextHeightFitter>("TextHeightFitter");
    TypeRegistry::RegisterComponent<Button>("Button");
    TypeRegistry::RegisterComponent<Toggle>("Toggle");
    TypeRegistry::RegisterComponent<ToggleGroup>("ToggleGroup");
    TypeRegistry::RegisterComponent<Slider>("Slider");
    TypeRegistry::RegisterComponent<InputField>("InputField");
    TypeRegistry::RegisterComponent<ScrollView>("ScrollView");
    TypeRegistry::RegisterComponent<VirtualList>("VirtualList");
    TypeRegistry::RegisterComponent<LineRenderer>("LineRenderer");
    TypeRegistry::RegisterComponent<VerticalLayoutGroup>("VerticalLayoutGroup");
    TypeRegistry::RegisterComponent<LayoutSwitch>("LayoutSwitch");
    TypeRegistry::RegisterComponent<HorizontalLayoutGroup>("HorizontalLayoutGroup");
    TypeRegistry::RegisterComponent<AudioSource>("AudioSource");
    // An asset type and not a component, so it is entered with only its type index and name
    // instead of going through RegisterComponent.
    TypeRegistry::Add(std::type_index(typeid(AudioClip)), "AudioClip");
}

}
