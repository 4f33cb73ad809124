/*
 * Takes a non-blocking exclusive flock on a file in the data directory and ties it to an object's
 * lifetime. The returned object owns the descriptor, so the caller must keep it for as long as it
 * needs the lock.
 */
#include "engine/services/DataDirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Engine {

Result<std::unique_ptr<DataDirectoryLock>> DataDirectoryLock::Acquire(const std::filesystem::path& directory, Failure* failure)
{
    auto fail = [&](Failure why, std::string message) -> Result<std::unique_ptr<DataDirectoryLock>> {
        if (failure)
            *failure = why;
        return MakeError(std::move(message));
    };
    auto file = directory / ".kelvara.lock";
    // O_NOFOLLOW: a link planted in place of the lock file is refused, never followed.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return fail(Failure::CannotLock, "cannot lock the data directory " + directory.string() + ": " + std::strerror(errno));
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, the only error reported as another
    // holder. An interrupted call is tried again.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        if (error == EINTR)
            continue;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return fail(Failure::HeldByAnother, AlreadyRunningMessage(directory));
        return fail(Failure::CannotLock, "cannot lock the data directory " + directory.string() + ": " + std::strerror(error));
    }
    if (failure)
        *failure = Failure::None;
    return std::unique_ptr<DataDirectoryLock>(new DataDirectoryLock(fd));
}

std::string DataDirectoryLock::AlreadyRunningMessage(const std::filesystem::path& directory)
{
    return "Kelvara is already running with the data directory " + directory.string();
}

// Closing the descriptor gives up the lock; the lock file stays in the directory for the next run.
DataDirectoryLock::~DataDirectoryLock()
{
    ::close(fd);
}

}
