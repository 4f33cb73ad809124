#pragma once

#include "engine/core/Result.h"

#include <memory>
#include <string>

namespace Server {

// A lock on a file that no other process, nor another FileLock in this process, holds at the
// same time. The operating system releases it when the holder ends, however it ends. It takes
// a byte range far beyond any that SQLite locks, so it never meets the database's own locks.
class FileLock {
public:
    // Creates the file when it is missing. Fails when another holder keeps the lock for longer
    // than `patienceMs`; a holder that was just killed may take a moment to let go.
    static Engine::Result<std::unique_ptr<FileLock>> Acquire(const std::string& file, int patienceMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    explicit FileLock(int fd)
        : fd(fd) { }

    int fd;
};

}
