#include "tools/records/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Records {

namespace {

std::string KindName(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "a special file";
}

}

std::string RegularFile::NotRegularKind(const std::filesystem::path& file)
{
    struct stat entry {};
    if (::lstat(file.c_str(), &entry) != 0)
        return {};
    if (!S_ISLNK(entry.st_mode))
        return S_ISREG(entry.st_mode) ? std::string() : KindName(entry.st_mode);
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0) {
        if (errno == ENOENT)
            return "a link to nothing";
        if (errno == ELOOP)
            return "a loop of links";
        return {};
    }
    return S_ISREG(target.st_mode) ? std::string() : "a link to " + KindName(target.st_mode);
}

Engine::Result<std::string> RegularFile::Read(const std::filesystem::path& file, std::size_t limit, Failure* failure)
{
    auto fail = [&](Failure why, std::string message) -> Engine::Result<std::string> {
        if (failure)
            *failure = why;
        return Engine::MakeError(std::move(message));
    };
    // Looked at before it is opened: opening a device can have effects of its own.
    if (auto kind = NotRegularKind(file); !kind.empty())
        return fail(Failure::NotRegular, kind + ", not a file");
    // Not blocking, so that a pipe put there since is refused below instead of waiting for a writer.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return fail(Failure::CannotRead, std::strerror(errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        return fail(Failure::CannotRead, std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(Failure::NotRegular, KindName(status.st_mode) + ", not a file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // One byte more than the size, to notice a file that grew since fstat, and never more than one
    // byte past the limit.
    std::size_t size = std::size_t(std::max<off_t>(status.st_size, 0));
    std::string bytes(std::min(size, limit) + 1, '\0');
    std::size_t filled = 0;
    for (;;) {
        ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            int error = errno;
            ::close(fd);
            return fail(Failure::CannotRead, std::string("cannot be read: ") + std::strerror(error));
        }
        filled += std::size_t(count);
        // A read that leaves room once the file's whole size is in is at its end.
        if (count == 0 || filled > limit || (filled < bytes.size() && filled >= size))
            break;
        if (filled == bytes.size())
            bytes.resize(std::min(bytes.size() * 2, limit + 1));
    }
    ::close(fd);
    bytes.resize(filled);
    if (failure)
        *failure = Failure::None;
    return bytes;
}

}
