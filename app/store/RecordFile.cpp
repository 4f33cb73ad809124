#include "app/store/RecordFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Controller::Save {

namespace {

std::string Describe(const std::filesystem::path& file, std::string_view action, int error)
{
    return "cannot " + std::string(action) + " " + file.string() + ": " + std::strerror(error);
}

Engine::AtomicFile::OpenFunction& ReadOpen()
{
    // Starts empty, and while it is empty Read calls the system's open directly.
    static Engine::AtomicFile::OpenFunction open;
    return open;
}

}

bool RecordFile::IsRecordFileName(std::string_view name)
{
    // The strict comparison turns away a file named just ".data", while "7.data" passes.
    return name.size() > EXTENSION.size() && name.ends_with(EXTENSION);
}

bool RecordFile::IsTemporaryFileName(std::string_view name)
{
    // Requiring ".data." inside the name limits the cleanup to temporaries of record files,
    // leaving those of other files in the folder.
    return Engine::AtomicFile::IsTemporaryFileName(name) && name.find(std::string(EXTENSION) + ".") != std::string_view::npos;
}

Engine::Result<std::vector<std::filesystem::path>> RecordFile::List(const std::filesystem::path& folder,
    std::vector<std::filesystem::path>* others)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return Engine::MakeError("cannot list " + folder.string() + ": " + error.message());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : entries) {
        if (!IsRecordFileName(entry.path().filename().string()))
            continue;
        // The type of what the entry names, through links: a link to nothing is no file either.
        std::error_code typeError;
        if (entry.is_regular_file(typeError))
            files.push_back(entry.path());
        else if (others)
            others->push_back(entry.path());
    }
    return files;
}

Engine::Result<std::vector<std::uint8_t>> RecordFile::Read(const std::filesystem::path& file)
{
    const auto& open = ReadOpen();
    // Without O_NONBLOCK the open of a FIFO would wait for a writer; a regular file ignores it.
    constexpr int FLAGS = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = open ? open(file, FLAGS, 0) : ::open(file.c_str(), FLAGS);
    if (fd < 0)
        return Engine::MakeError(Describe(file, "open", errno));
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        return Engine::MakeError(Describe(file, "read", error));
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        return Engine::MakeError("cannot read " + file.string() + ": it is not a regular file");
    }
    // One byte more than the size, to notice a file that grew since fstat, and never more than one
    // byte past the largest record.
    std::uint64_t size = status.st_size < 0 ? 0 : std::uint64_t(status.st_size);
    std::vector<std::uint8_t> bytes(std::size_t(std::min<std::uint64_t>(size, MAX_SIZE)) + 1);
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            int error = errno;
            ::close(fd);
            return Engine::MakeError(Describe(file, "read", error));
        }
        if (count == 0)
            break;
        filled += std::size_t(count);
        // A read that stops short once the file's whole size is in is at its end: no further
        // read is needed to be told so. A file that grew meanwhile fills the extra byte.
        if (filled >= size && filled < bytes.size())
            break;
    }
    ::close(fd);
    bytes.resize(filled);
    return bytes;
}

Engine::Result<void> RecordFile::CheckSize(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    if (bytes.size() > MAX_SIZE)
        return Engine::MakeError(file.string() + " is larger than a record can be");
    return {};
}

void RecordFile::SetOpenFunction(Engine::AtomicFile::OpenFunction open) { ReadOpen() = std::move(open); }

Engine::Result<void> RecordFile::Remove(const std::filesystem::path& file)
{
    // ENOENT means the file is already gone, which is the wanted result.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return Engine::MakeError(Describe(file, "delete", errno));
    return {};
}

Engine::Result<std::filesystem::path> RecordFile::SetAside(const std::filesystem::path& file)
{
    std::string base = file.string() + std::string(SET_ASIDE_SUFFIX);
    // Tries "7.data.unreadable", then "7.data.unreadable-1" and so on up to "-999".
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        std::error_code error;
        // rename replaces an existing target silently, so a name must first be shown to be free.
        // symlink_status does not follow links, so a dangling link counts as taken, as does a name
        // whose status cannot be read.
        if (std::filesystem::symlink_status(target, error).type() != std::filesystem::file_type::not_found)
            continue;
        if (::rename(file.c_str(), target.c_str()) != 0)
            return Engine::MakeError(Describe(file, "set aside", errno));
        return target;
    }
    return Engine::MakeError("cannot set aside " + file.string() + ": every name for it is taken");
}

int RecordFile::RemoveStaleTemporaries(const std::filesystem::path& folder)
{
    return Engine::AtomicFile::RemoveStaleTemporaries(folder, IsTemporaryFileName);
}

}
