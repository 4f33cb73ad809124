#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace Records {

// Reads files that the records tool is pointed at (record files, backups) without ever waiting
// on one: a folder, a named pipe, a device or a socket, or a link to one, is refused unopened, and
// a regular file is opened without blocking and checked again once open, so a pipe swapped in
// between is refused too. Reads are bounded.
class RegularFile {
public:
    enum class Failure {
        None,
        NotRegular, // a folder, pipe, device, socket or a link to one, or a link to nothing
        CannotRead, // missing, not permitted, or an input/output error
    };

    // The content of `file`, at most `limit` + 1 bytes of it, so that the caller can tell a file
    // larger than `limit` from one of exactly that size. Errors are the reason alone, without the
    // file's name ("a named pipe, not a file", "Permission denied"); `failure` (when given) says
    // which kind of error it is.
    static Engine::Result<std::string> Read(const std::filesystem::path& file, std::size_t limit, Failure* failure = nullptr);

    // What `file` is when it is not a regular file or a link to one ("a folder", "a link to a
    // named pipe", "a link to nothing"); empty for a regular file and for a file that cannot be
    // looked at (which Read then reports).
    static std::string NotRegularKind(const std::filesystem::path& file);
};

}
