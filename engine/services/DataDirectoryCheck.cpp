/*
 * Decides whether a data directory is usable by trying it: it creates the directory, writes and
 * flushes a small probe file, then looks at the named subfolders. The first failure ends the check
 * with a one-line error. The probe's open goes through a replaceable function kept in a
 * function-local static without a lock.
 */
#include "engine/services/DataDirectoryCheck.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace Engine {

namespace {

AtomicFile::OpenFunction& ProbeOpen()
{
    static AtomicFile::OpenFunction open;
    return open;
}

// Writes a small file into `directory`, flushes it to the device and deletes it: a full disk
// often refuses only the flush.
Result<void> WriteProbe(const std::filesystem::path& directory)
{
    auto probe = directory / (".kelvara-write-test-" + std::to_string(::getpid()));
    auto refuse = [&](int error) -> Result<void> {
        return MakeError("cannot write in the data directory " + directory.string() + ": " + DataDirectoryCheck::Reason(error));
    };
    const auto& open = ProbeOpen();
    // O_TRUNC lets a probe left by an earlier process with the same id be reused; O_NOFOLLOW
    // refuses a link under that name.
    int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW;
    int fd = open ? open(probe, flags, 0600) : ::open(probe.c_str(), flags, 0600);
    if (fd < 0)
        return refuse(errno);
    // Holds the first failure, so that the probe is closed and deleted on each path before the
    // error is returned.
    int error = 0;
    static constexpr char TEXT[] = "ok";
    ssize_t written;
    do {
        written = ::write(fd, TEXT, sizeof TEXT - 1);
    } while (written < 0 && errno == EINTR);
    // The text is 2 bytes without its terminator. A shorter count sets no errno, so it is reported
    // as a full disk.
    if (written != ssize_t(sizeof TEXT - 1))
        error = written < 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    ::unlink(probe.c_str());
    if (error != 0)
        return refuse(error);
    return {};
}

}

Result<void> DataDirectoryCheck::Check(const std::filesystem::path& directory, std::initializer_list<const char*> folders)
{
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error)
        return MakeError("cannot create the data directory " + directory.string() + ": " + Reason(error.value()));
    if (!std::filesystem::is_directory(directory, error))
        return MakeError("the data directory " + directory.string() + " is not a directory");
    KELVARA_TRY_VOID(WriteProbe(directory));
    for (const char* folder : folders) {
        auto path = directory / folder;
        // The link itself is examined here, so a dangling link is not taken for a missing folder;
        // is_directory then follows it, finds no folder, and the check fails.
        auto type = std::filesystem::symlink_status(path, error).type();
        if (type == std::filesystem::file_type::not_found || std::filesystem::is_directory(path, error))
            continue;
        // Records written into a file of that name would all be lost.
        return MakeError("cannot use the data directory " + directory.string() + ": " + path.string() + " is not a folder");
    }
    return {};
}

std::string DataDirectoryCheck::Reason(int error)
{
    if (error == ENOSPC)
        return "the disk is full";
    if (error == EDQUOT)
        return "the disk quota is used up";
    return std::strerror(error);
}

void DataDirectoryCheck::SetOpenFunction(AtomicFile::OpenFunction open) { ProbeOpen() = std::move(open); }

}
