#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// Reads whole files that come from outside the program (preferences, settings, scripts) the way
// the record reads do: only regular files, opened without blocking, never more than a cap. A
// folder, a pipe or a device (or a link to one) is refused before it is opened, so that a pipe
// never waits for a writer and /dev/zero never fills the memory.
class RegularFile {
public:
    enum class Failure {
        None,
        Missing,    // no file of that name
        NotRegular, // a folder, a pipe, a device, a socket
        TooLarge,   // larger than the cap
        CannotRead, // permission denied, an input/output error
    };

    // The content of `file`, at most `maxBytes` long. On failure `failure` (when given) says why;
    // the message names what the file is, the file and the reason: "cannot read the script F: it
    // is a folder" (`what` is "the script"; empty: "cannot read F: ...").
    static Result<std::string> Read(const std::filesystem::path& file, std::size_t maxBytes, std::string_view what = {},
        Failure* failure = nullptr);

    // "1 MiB", "64 KiB", "100 bytes": a cap as the messages write it.
    static std::string SizeText(std::size_t bytes);
};

}
