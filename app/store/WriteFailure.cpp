/*
 * Tells a full disk or a used-up quota from other write failures by the system text that ends the
 * message.
 */
#include "app/store/WriteFailure.h"

#include <cerrno>
#include <cstring>

namespace Controller::Save {

WriteFailure::Reason WriteFailure::ReasonOf(std::string_view message)
{
    for (int error : { ENOSPC, EDQUOT }) {
        // The colon and space make the whole system text match, not just the tail of a longer one.
        std::string text = std::string(": ") + std::strerror(error);
        if (message.ends_with(text))
            return Reason::DiskFull;
    }
    return Reason::NotWritable;
}

}
