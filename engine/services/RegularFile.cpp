/*
 * Loads a whole regular file into a string under a byte cap. Read wraps ReadBare and only puts the
 * file's name into the message. ReadBare checks the path, opens it, checks the open descriptor
 * again and reads to the end. Each return after a successful open closes the descriptor first,
 * with errno copied beforehand because close can overwrite it.
 */
#include "engine/services/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Engine {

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

// Gives an empty string both for a regular file and when the path cannot be examined. A missing
// file therefore passes this check, and the open in ReadBare reports it with the proper errno.
std::string RegularFile::NotRegularKind(const std::filesystem::path& file)
{
    struct stat entry { };
    if (::lstat(file.c_str(), &entry) != 0)
        return {};
    if (!S_ISLNK(entry.st_mode))
        return S_ISREG(entry.st_mode) ? std::string() : KindName(entry.st_mode);
    // lstat described the link itself; stat follows it to the end of the chain.
    struct stat target { };
    if (::stat(file.c_str(), &target) != 0) {
        if (errno == ENOENT)
            return "a link to nothing";
        if (errno == ELOOP)
            return "a loop of links";
        return {};
    }
    return S_ISREG(target.st_mode) ? std::string() : "a link to " + KindName(target.st_mode);
}

Result<std::string> RegularFile::ReadBare(const std::filesystem::path& file, std::size_t maxBytes, Failure* failure)
{
    auto fail = [&](Failure why, std::string reason) -> Result<std::string> {
        if (failure)
            *failure = why;
        return MakeError(std::move(reason));
    };
    auto tooLarge = [&] { return fail(Failure::TooLarge, "larger than " + SizeText(maxBytes)); };
    // Looked at before it is opened: opening a device or a pipe may itself have effects or wait.
    if (auto kind = NotRegularKind(file); !kind.empty())
        return fail(Failure::NotRegular, kind + ", not a file");
    // Not blocking, and checked again once open, for a file replaced by a pipe in between.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        int error = errno;
        // ENOTDIR means that a parent in the path is not a folder, so no file of that name can
        // exist.
        return fail(error == ENOENT || error == ENOTDIR ? Failure::Missing : Failure::CannotRead, std::strerror(error));
    }
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        return fail(Failure::CannotRead, std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(Failure::NotRegular, KindName(status.st_mode) + ", not a file");
    }
    // st_size is signed: a negative size counts as 0 and does not turn into a huge unsigned one.
    std::uint64_t size = std::uint64_t(std::max<off_t>(status.st_size, 0));
    if (size > maxBytes) {
        ::close(fd);
        return tooLarge();
    }
    // One byte past the size, to notice a file that grew since it was asked about, and never
    // more than one byte past the cap.
    std::string text(std::min<std::uint64_t>(size, maxBytes) + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        ssize_t count = ::read(fd, text.data() + filled, text.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            int error = errno;
            ::close(fd);
            return fail(Failure::CannotRead, std::string("cannot be read: ") + std::strerror(error));
        }
        if (count == 0)
            break;
        filled += std::size_t(count);
        // A full buffer means the file is longer than fstat said. With a cap of 100 and a reported
        // size of 10, the buffer grows 11, 22, 44, 88, 101, and at 101 the loop ends.
        if (filled == text.size() && text.size() <= maxBytes)
            text.resize(std::min<std::size_t>(text.size() * 2, maxBytes + 1));
    }
    ::close(fd);
    // Exactly maxBytes is accepted; only the extra byte proves that the file is over the cap.
    if (filled > maxBytes)
        return tooLarge();
    text.resize(filled);
    if (failure)
        *failure = Failure::None;
    return text;
}

Result<std::string> RegularFile::Read(const std::filesystem::path& file, std::size_t maxBytes, std::string_view what, Failure* failure)
{
    auto text = ReadBare(file, maxBytes, failure);
    if (!text) {
        std::string named = what.empty() ? std::string() : std::string(what) + " ";
        return MakeError("cannot read " + named + file.string() + ": " + text.GetError().message);
    }
    return text;
}

std::string RegularFile::SizeText(std::size_t bytes)
{
    // A larger unit is used only when it divides evenly, so nothing is rounded: 1572864 gives
    // "1536 KiB" and 1500 gives "1500 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}
