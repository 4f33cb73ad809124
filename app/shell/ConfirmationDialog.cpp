#include "app/shell/ConfirmationDialog.h"

namespace Controller {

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
