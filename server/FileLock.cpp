/*
 * Holds a write lock on one byte of a file for as long as a FileLock object lives, polling for it
 * at first while another holder has it.
 */
#include "server/FileLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace Server {

namespace {

// Locks of one open file description: unlike process-wide POSIX locks, closing another
// descriptor of the same file (as SQLite does) never drops them.
constexpr off_t LOCKED_BYTE = off_t(1) << 40;

}

Engine::Result<std::unique_ptr<FileLock>> FileLock::Acquire(const std::string& file, int patienceMs)
{
    // Close-on-exec keeps the descriptor out of programs this process starts, which would
    // otherwise share and prolong the lock.
    int fd = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Engine::MakeError("cannot open " + file + ": " + std::strerror(errno));
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
    while (true) {
        // Zeroed because open file description locks require l_pid to be 0.
        struct flock lock { };
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = LOCKED_BYTE;
        lock.l_len = 1;
        if (fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return std::unique_ptr<FileLock>(new FileLock(fd));
        // Saved before close can overwrite errno.
        int error = errno;
        // Checked after a try, so a patience of 0 still makes one attempt.
        if ((error != EAGAIN && error != EACCES) || std::chrono::steady_clock::now() >= giveUp) {
            close(fd);
            if (error == EAGAIN || error == EACCES)
                return Engine::MakeError(file + " is in use by another players server");
            return Engine::MakeError("cannot lock " + file + ": " + std::strerror(error));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

FileLock::~FileLock()
{
    close(fd);
}

}
