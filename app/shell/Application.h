#pragma once

#include "engine/scene/Component.h"

#include <string>
#include <string_view>

namespace Engine {
template<typename T>
class Fields;
}

namespace Core {

// The main scene's start-up component: keeps the screen awake, sets the install moment on the
// very first run, starts a new day's training count, and stores the session when it goes away.
class Application : public Engine::Component {
public:
    void Awake() override;
    void OnDestroy() override;

    // Opens the user's mail program with a message to the support address.
    void SendEmail();
    // Percent-encodes `url` with spaces as "%20" (never "+").
    static std::string MyEscapeURL(std::string_view url);
    // The "mailto:" link that SendEmail opens.
    static std::string EmailLink();

    static void Describe(Engine::Fields<Application>& f);
};

}
