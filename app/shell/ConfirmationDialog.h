#pragma once

#include "app/shell/Dialog.h"
#include "engine/core/Event.h"

namespace Controller {

// A dialog whose two buttons answer yes or no through `response`. Neither answer closes the
// dialog: the subscriber closes it before acting on the answer.
class ConfirmationDialog : public Core::Dialog {
public:
    // Raised with true when accepted and false when declined.
    Engine::Event<bool> response;

    // Bound to the accepting button; raises response(true) when somebody listens.
    void Accept();
    // Bound to the declining button; raises response(false) when somebody listens.
    void Decline();

    static void Describe(Engine::Fields<ConfirmationDialog>& f);
};

}
