#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <string>
#include <vector>

namespace Engine {
class Text;
template<typename T>
class Fields;
}

namespace Controller {

// Shows the last five status lines of a sign-in flow in a label, each after a line break.
class SignInController : public Engine::Component {
public:
    static constexpr std::size_t MAX_MESSAGES = 5;

    Engine::Ref<Engine::Text> test;
    // Oldest first, at most MAX_MESSAGES.
    std::vector<std::string> messages;

    void AddStatusText(std::string text);

    static void Describe(Engine::Fields<SignInController>& f);
};

}
