#pragma once

#include "engine/core/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

#include <sys/types.h>

namespace Engine {

// Replaces whole files so that a reader sees either the old or the new content, whatever happens
// to the process: the bytes go to a temporary file in the same folder, which is flushed to the
// device and renamed over the target, and the folder is flushed so that the rename lasts.
// Temporary files are named ".<name>.<pid>-<sequence>.tmp": hidden, unique across the threads and
// processes that write, and recognisable as left over once their writer has ended. Thread-safe.
class AtomicFile {
public:
    static constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

    // The open(2) every write goes through. Tests replace it to make an open fail; an empty
    // function restores the system's. Set it only while no write runs.
    using OpenFunction = std::function<int(const std::filesystem::path& path, int flags, mode_t mode)>;
    static void SetOpenFunction(OpenFunction open);

    // Replaces `file` with `bytes`. When the folder refuses new files (creating the temporary file
    // is not permitted) while `file` itself exists and may be written, `file` is rewritten in place
    // and flushed instead: the content still arrives, without the all-or-nothing guarantee. That is
    // logged once per folder, as a warning, not once per write. Errors name `file` and the reason.
    static Result<void> Write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
    static Result<void> Write(const std::filesystem::path& file, std::string_view text);

    struct Replacement {
        std::filesystem::path file;
        std::span<const std::uint8_t> bytes;
    };
    // Replaces many files with the guarantee of Write for each (a reader sees the old or the new
    // content of each file, whatever happens to the process), with one flush for the batch in
    // place of two a file: every temporary file is written first, then the file system of each
    // folder is flushed once, then each temporary file is renamed over its target, and each folder
    // is flushed once. Until the renames nothing has changed, and a failure before them removes the
    // temporary files; a rename that fails stops the batch there, the files before it replaced.
    // A folder that refuses new files gets Write's in-place rewrite. Errors name the file.
    static Result<void> WriteBatch(std::span<const Replacement> files);

    // Whether `name` has the form of a temporary file of Write.
    static bool IsTemporaryFileName(std::string_view name);
    // Deletes the temporary files in `folder` whose writer process has ended and whose name
    // `accept` takes (every temporary file when `accept` is empty). Returns how many it deleted.
    static int RemoveStaleTemporaries(const std::filesystem::path& folder,
        const std::function<bool(std::string_view name)>& accept = {});
};

}
