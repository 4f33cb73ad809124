/*
 * Passes the two button presses on as a single bool event and leaves opening and closing to the
 * base dialog.
 */
#include "app/shell/ConfirmationDialog.h"

#include "engine/scene/Fields.h"

namespace Controller {

void ConfirmationDialog::Describe(Engine::Fields<ConfirmationDialog>& f)
{
    // Brings in the base dialog's fields and operations, so scenes can also set isCancelable here.
    f.Inherit<Core::Dialog>()
        .Field("response", &ConfirmationDialog::response)
        .Operation("Accept", &ConfirmationDialog::Accept)
        .Operation("Decline", &ConfirmationDialog::Decline);
}

void ConfirmationDialog::Accept()
{
    if (response.HasSubscribers())
        response.Invoke(true);
}

void ConfirmationDialog::Decline()
{
    if (response.HasSubscribers())
        response.Invoke(false);
}

}
