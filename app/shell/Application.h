#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

#include <string>
#include <string_view>

namespace Engine {
template<typename T>
class Fields;
class Text;
}

namespace Core {

// The main scene's start-up component: keeps the screen awake, sets the install moment on the
// very first run, starts a new day's training count, and stores the session when it goes away.
class Application : public Engine::Component {
public:
    // The notice under the settings' links, shown while the last link could not be opened.
    Engine::Ref<Engine::Text> linkNotice;

    void Awake() override;
    void OnDestroy() override;

    // Opens the user's mail program with a message to the support address; when nothing can open
    // it, says so in the log and shows `linkNotice`.
    void SendEmail();
    // Asks the system to open `link`. A failure is logged with `caller` and shows `notice`; a
    // success hides it. `notice` may be none.
    static bool OpenLink(const std::string& link, Engine::Text* notice, std::string_view caller);
    // Percent-encodes `url` with spaces as "%20" (never "+").
    static std::string MyEscapeURL(std::string_view url);
    // The "mailto:" link that SendEmail opens.
    static std::string EmailLink();

    static void Describe(Engine::Fields<Application>& f);
};

}
