#pragma once

#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Records {

// The records of a backup that `kelvara-records export --format json` (or `dump`) wrote, checked
// as a whole and turned into the record files the application would write for them, so that a
// data directory can be filled from it on another machine.
class RecordsImport {
public:
    // No backup of one user's progress comes near this; a larger file is refused (the tool reads
    // one byte past it to tell).
    static constexpr std::size_t MAX_SIZE = 16 << 20;

    struct File {
        // Relative to the data directory, with forward slashes ("Save/Trainings/12.data").
        std::string path;
        // The record as one MS-NRBF stream, exactly as the application encodes it.
        std::vector<std::uint8_t> bytes;
    };
    std::vector<File> files;

    // Parses a backup: a JSON object with the lists "Trainings", "User" and "Diagram", each record
    // holding every stored member of its kind with a value of the member's type (other keys, such
    // as "file" and the date texts, are ignored). A record's file is named by its "fileName"; a
    // level record's must be its level. Errors name the record and the member
    // ("Trainings[1].level: ...").
    // A "Patterns" document, when there is one and it is not null, is checked as the application
    // reads its patterns file and becomes that file (OwnPatterns.json).
    static Engine::Result<RecordsImport> Parse(std::string_view text);
    // Whether the backup carries the own patterns (the last of `files` then).
    bool HasPatterns() const;

    // The record files already in the record folders of `dataDirectory`, sorted.
    static Engine::Result<std::vector<std::filesystem::path>> ExistingRecords(const std::filesystem::path& dataDirectory);

    // Writes every file into `dataDirectory`, each replaced atomically and all flushed to the
    // device together (Engine::AtomicFile::WriteBatch), making the record folders when they are
    // missing; then deletes those of `replaced` that the backup did not write, so that the folders
    // hold the backup's records and no others. A process killed at any moment leaves each file
    // whole, old or new. Stops at the first failure.
    Engine::Result<void> Write(const std::filesystem::path& dataDirectory, const std::vector<std::filesystem::path>& replaced) const;
};

}
