#pragma once

#include "engine/core/Result.h"
#include "engine/services/AtomicFile.h"

#include <filesystem>
#include <initializer_list>
#include <string>

namespace Engine {

// What a program checks before it uses a data directory: that the directory exists (it is made
// when missing), is a folder, takes a new file, and that the folders its records go to are
// folders where they exist. A directory that fails is refused before anything reads or writes
// there, with one line that says why ("the disk is full" when it is).
class DataDirectoryCheck {
public:
    // Checks `directory`; each of `folders` (relative to it, "Save/User") may be missing but,
    // where it exists, must be a folder (or a link to one).
    static Result<void> Check(const std::filesystem::path& directory, std::initializer_list<const char*> folders = {});

    // "the disk is full" for ENOSPC, "the disk quota is used up" for EDQUOT, else the system's text.
    static std::string Reason(int error);

    // The open(2) that the write test goes through. Tests replace it to make the test file fail as
    // a full disk would; an empty function restores the system's.
    static void SetOpenFunction(AtomicFile::OpenFunction open);
};

}
