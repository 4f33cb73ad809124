// Must not compile: a described reference field is a Ref, never a raw pointer.
#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

namespace {

class Caption : public Engine::Component {
public:
    Engine::Text* label = nullptr;
    static void Describe(Engine::Fields<Caption>& f) { f.Field("label", &Caption::label); }
};

}

void RegisterCaption() { Engine::TypeRegistry::RegisterComponent<Caption>("Caption"); }
