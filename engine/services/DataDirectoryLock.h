#pragma once

#include "engine/core/Result.h"

#include <filesystem>
#include <memory>

namespace Engine {

// An advisory lock on a data directory, held for a whole run by every program that writes there
// (the application, its demo, the save loop, the records tool's writing commands), so that two
// copies never write stale records over each other. It is an flock on the file `.kelvara.lock`
// in the directory: the kernel releases it when the holder ends, however it ends, so a crashed
// copy never leaves it behind. Readers do not take it.
class DataDirectoryLock {
public:
    enum class Failure {
        None,
        HeldByAnother, // another process holds the lock now
        CannotLock,    // the lock file cannot be created or locked (permissions, a full disk)
    };

    // Takes the lock without waiting. The directory must exist. On failure `failure` (when
    // given) says why; the error's message names the directory.
    static Result<std::unique_ptr<DataDirectoryLock>> Acquire(const std::filesystem::path& directory, Failure* failure = nullptr);

    // The one line a second copy prints: "Kelvara is already running with the data directory DIR".
    static std::string AlreadyRunningMessage(const std::filesystem::path& directory);

    ~DataDirectoryLock();
    DataDirectoryLock(const DataDirectoryLock&) = delete;
    DataDirectoryLock& operator=(const DataDirectoryLock&) = delete;

private:
    explicit DataDirectoryLock(int fd)
        : fd(fd) { }

    int fd;
};

}
