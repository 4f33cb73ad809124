#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace Engine {

// Reads whole files that come from outside the program (preferences, settings, scripts, the
// records tool's record files and backups) the way the record reads do: only regular files,
// opened without blocking, never more than a cap. A folder, a pipe or a device (or a link to
// one) is refused before it is opened, so that a pipe never waits for a writer and /dev/zero
// never fills the memory; a file swapped for a pipe in between is refused once open.
class RegularFile {
public:
    enum class Failure {
        None,
        Missing,    // no file of that name
        NotRegular, // a folder, a pipe, a device, a socket, a link to one or to nothing
        TooLarge,   // larger than the cap
        CannotRead, // permission denied, an input/output error
    };

    // The content of `file`, at most `maxBytes` long. On failure `failure` (when given) says why;
    // the message names what the file is, the file and the reason: "cannot read the script F: a
    // folder, not a file" (`what` is "the script"; empty: "cannot read F: ...").
    static Result<std::string> Read(const std::filesystem::path& file, std::size_t maxBytes, std::string_view what = {},
        Failure* failure = nullptr);

    // As Read, with the reason alone as the message ("a named pipe, not a file", "larger than
    // 1 MiB", "Permission denied"), for callers that name the file their own way.
    static Result<std::string> ReadBare(const std::filesystem::path& file, std::size_t maxBytes, Failure* failure = nullptr);

    // What `file` is when it is not a regular file or a link to one ("a folder", "a link to a
    // named pipe", "a link to nothing"); empty for a regular file and for a file that cannot be
    // looked at.
    static std::string NotRegularKind(const std::filesystem::path& file);

    // "1 MiB", "64 KiB", "100 bytes": a cap as the messages write it.
    static std::string SizeText(std::size_t bytes);
};

}
