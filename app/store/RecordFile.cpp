#include "app/store/RecordFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Controller::Save {

namespace {

constexpr std::string_view TEMPORARY_SUFFIX = ".tmp";

std::string Describe(const std::filesystem::path& file, std::string_view action, int error)
{
    return "cannot " + std::string(action) + " " + file.string() + ": " + std::strerror(error);
}

// Temporary files are named ".<name>.data.<pid>-<sequence>.tmp": hidden, not ending in ".data",
// and unique across the writes of all threads and processes.
std::filesystem::path TemporaryPathFor(const std::filesystem::path& file)
{
    static std::atomic<std::uint64_t> sequence { 0 };
    std::string name = "." + file.filename().string() + "." + std::to_string(getpid()) + "-"
        + std::to_string(sequence.fetch_add(1)) + std::string(TEMPORARY_SUFFIX);
    return file.parent_path() / name;
}

// The process id written into a temporary file's name, or 0.
pid_t WriterOf(std::string_view name)
{
    name.remove_suffix(TEMPORARY_SUFFIX.size());
    auto dash = name.rfind('-');
    auto dot = name.rfind('.', dash);
    if (dash == std::string_view::npos || dot == std::string_view::npos)
        return 0;
    auto digits = name.substr(dot + 1, dash - dot - 1);
    pid_t pid = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return pid;
}

bool IsRunning(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

Engine::Result<void> WriteAll(int fd, const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Engine::MakeError(Describe(file, "write", errno));
        }
        written += std::size_t(count);
    }
    return {};
}

void SyncFolder(const std::filesystem::path& folder)
{
    // Makes the rename itself durable. Some file systems refuse fsync on a folder; the new
    // content is safe in the renamed file either way, so a failure here is not reported.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

}

bool RecordFile::IsRecordFileName(std::string_view name)
{
    return name.size() > EXTENSION.size() && name.ends_with(EXTENSION);
}

bool RecordFile::IsTemporaryFileName(std::string_view name)
{
    return name.size() > 1 && name.front() == '.' && name.ends_with(TEMPORARY_SUFFIX)
        && name.find(std::string(EXTENSION) + ".") != std::string_view::npos;
}

Engine::Result<std::vector<std::filesystem::path>> RecordFile::List(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return Engine::MakeError("cannot list " + folder.string() + ": " + error.message());
    std::vector<std::filesystem::path> files;
    for (const auto& entry : entries) {
        std::error_code typeError;
        if (entry.is_regular_file(typeError) && IsRecordFileName(entry.path().filename().string()))
            files.push_back(entry.path());
    }
    return files;
}

Engine::Result<std::vector<std::uint8_t>> RecordFile::Read(const std::filesystem::path& file)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Engine::MakeError(Describe(file, "open", errno));
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        int error = errno;
        ::close(fd);
        return Engine::MakeError(Describe(file, "read", error));
    }
    if (status.st_size < 0 || std::uint64_t(status.st_size) > MAX_SIZE) {
        ::close(fd);
        return Engine::MakeError(file.string() + " is larger than a record can be (" + std::to_string(status.st_size) + " bytes)");
    }
    // One byte more than the size, to notice a file that grew since fstat.
    std::vector<std::uint8_t> bytes(std::size_t(status.st_size) + 1);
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
    }
    ::close(fd);
    if (filled > MAX_SIZE)
        return Engine::MakeError(file.string() + " is larger than a record can be");
    bytes.resize(filled);
    return bytes;
}

Engine::Result<void> RecordFile::WriteAtomically(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    auto temporary = TemporaryPathFor(file);
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return Engine::MakeError(Describe(file, "write", errno));

    auto failed = [&](Engine::Error error) -> Engine::Result<void> {
        ::unlink(temporary.c_str());
        return error;
    };
    if (auto written = WriteAll(fd, file, bytes); !written) {
        ::close(fd);
        return failed(written.ReleaseError());
    }
    if (::fsync(fd) != 0) {
        int error = errno;
        ::close(fd);
        return failed(Engine::MakeError(Describe(file, "flush", error)));
    }
    if (::close(fd) != 0)
        return failed(Engine::MakeError(Describe(file, "write", errno)));
    if (::rename(temporary.c_str(), file.c_str()) != 0)
        return failed(Engine::MakeError(Describe(file, "replace", errno)));
    SyncFolder(file.parent_path());
    return {};
}

Engine::Result<void> RecordFile::Remove(const std::filesystem::path& file)
{
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
        return Engine::MakeError(Describe(file, "delete", errno));
    return {};
}

Engine::Result<std::filesystem::path> RecordFile::SetAside(const std::filesystem::path& file)
{
    std::string base = file.string() + std::string(SET_ASIDE_SUFFIX);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::filesystem::path target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        std::error_code error;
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
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
        return 0;
    int removed = 0;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || !IsTemporaryFileName(name) || IsRunning(WriterOf(name)))
            continue;
        if (::unlink(entry.path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

}
