#include "engine/services/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

namespace {

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISFIFO(mode))
        return "it is a pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    if (S_ISSOCK(mode))
        return "it is a socket";
    return "it is not a regular file";
}

}

Result<std::string> RegularFile::Read(const std::filesystem::path& file, std::size_t maxBytes, std::string_view what, Failure* failure)
{
    auto fail = [&](Failure why, const std::string& reason) -> Result<std::string> {
        if (failure)
            *failure = why;
        std::string named = what.empty() ? std::string() : std::string(what) + " ";
        return MakeError("cannot read " + named + file.string() + ": " + reason);
    };
    auto tooLarge = [&] { return fail(Failure::TooLarge, "it is larger than " + SizeText(maxBytes)); };
    // Asked before opening: opening a device or a pipe may itself have effects or wait.
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        int error = errno;
        return fail(error == ENOENT || error == ENOTDIR ? Failure::Missing : Failure::CannotRead, std::strerror(error));
    }
    if (!S_ISREG(status.st_mode))
        return fail(Failure::NotRegular, KindOf(status.st_mode));
    if (std::uint64_t(std::max<off_t>(status.st_size, 0)) > maxBytes)
        return tooLarge();
    // Not blocking and checked again once open, for a file replaced by a pipe in between.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int error = errno;
        return fail(error == ENOENT ? Failure::Missing : Failure::CannotRead, std::strerror(error));
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(Failure::NotRegular, KindOf(status.st_mode));
    }
    // One byte past the cap, to notice a file that grew since it was asked about.
    std::string text(std::min<std::uint64_t>(std::uint64_t(std::max<off_t>(status.st_size, 0)), maxBytes) + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        ssize_t count = ::read(fd, text.data() + filled, text.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            int error = errno;
            ::close(fd);
            return fail(Failure::CannotRead, std::strerror(error));
        }
        if (count == 0)
            break;
        filled += std::size_t(count);
        if (filled == text.size() && text.size() <= maxBytes)
            text.resize(std::min(text.size() * 2, maxBytes + 1));
    }
    ::close(fd);
    if (filled > maxBytes)
        return tooLarge();
    text.resize(filled);
    if (failure)
        *failure = Failure::None;
    return text;
}

std::string RegularFile::SizeText(std::size_t bytes)
{
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}
