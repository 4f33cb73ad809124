#pragma once

#include "engine/core/Result.h"
#include "engine/services/AtomicFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace Controller::Save {

// The file operations under the record store: listing a record folder, reading one file, and
// setting aside a file whose content cannot be decoded. Files are replaced through
// Engine::AtomicFile. All of them are plain blocking calls; SaveController decides on which thread
// they run.
class RecordFile {
public:
    static constexpr std::string_view EXTENSION = ".data";
    // Appended to the name of a file whose content could not be decoded, so that it is never read
    // again and never replaced by a later save of a record of the same name.
    static constexpr std::string_view SET_ASIDE_SUFFIX = ".unreadable";
    // No record is anywhere near this size; a larger file is not read into memory whole.
    static constexpr std::size_t MAX_SIZE = 1 << 20;

    // Whether a file of this name holds a record: it ends in ".data" and has a name before it.
    static bool IsRecordFileName(std::string_view name);
    // Whether a file of this name is a temporary file of a record's atomic write.
    static bool IsTemporaryFileName(std::string_view name);

    // The record files directly in `folder`, in the order the directory listing returns them.
    // Fails when the folder cannot be listed (it does not exist, say). Only regular files (or links
    // to them) are record files; the other entries with a record file's name (folders, FIFOs,
    // devices, sockets, links to those or to nothing) go to `others` when it is given.
    static Engine::Result<std::vector<std::filesystem::path>> List(const std::filesystem::path& folder,
        std::vector<std::filesystem::path>* others = nullptr);

    // The content of `file`. Fails only when the file cannot be opened or read (permission denied,
    // an input/output error, not a regular file): that says nothing about its content. The open
    // never blocks, so a FIFO put in place of the file since it was listed is refused at once. Of a file larger than MAX_SIZE
    // it reads MAX_SIZE + 1 bytes, which CheckSize refuses.
    static Engine::Result<std::vector<std::uint8_t>> Read(const std::filesystem::path& file);
    // Refuses content larger than any record, as damage of the file's content.
    static Engine::Result<void> CheckSize(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
    // The open(2) that Read goes through. Tests replace it to make an open fail; an empty function
    // restores the system's. Reads run on the thread pool's workers too, so it must be safe to call
    // from several threads, and is set only while no read runs.
    static void SetOpenFunction(Engine::AtomicFile::OpenFunction open);

    // Deletes `file`; a file that does not exist is no failure.
    static Engine::Result<void> Remove(const std::filesystem::path& file);

    // Renames `file` to its name with SET_ASIDE_SUFFIX (and a number, when that name is taken)
    // and returns the new path.
    static Engine::Result<std::filesystem::path> SetAside(const std::filesystem::path& file);

    // Deletes the temporary files that record writes of a process that has since ended left in
    // `folder`. Returns how many it deleted.
    static int RemoveStaleTemporaries(const std::filesystem::path& folder);
};

}
