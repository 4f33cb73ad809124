/*
 * Keeps a short list of status lines and rebuilds the whole label text from it whenever a line is
 * added.
 */
#include "app/shell/SignInController.h"

#include "engine/scene/Fields.h"
#include "engine/ui/Text.h"

namespace Controller {

void SignInController::AddStatusText(std::string text)
{
    // Dropping the oldest line before adding keeps the limit: with five lines held, a sixth pushes
    // out the first.
    if (messages.size() == MAX_MESSAGES)
        messages.erase(messages.begin());
    messages.push_back(std::move(text));
    std::string shown;
    for (auto& message : messages)
        shown += "\n" + message;
    if (test)
        test->SetText(shown);
}

void SignInController::Describe(Engine::Fields<SignInController>& f)
{
    f.Field("test", &SignInController::test).Field("messages", &SignInController::messages).Operation("AddStatusText", &SignInController::AddStatusText);
}

}
