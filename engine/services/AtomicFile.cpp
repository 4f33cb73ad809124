/*
 * Replaces files by writing a hidden temporary beside the target, flushing it and renaming it over
 * the target. A single write flushes its own descriptor through Finish; a batch writes its
 * temporaries unflushed, flushes once per distinct folder, and then renames. Where creating a
 * temporary is not permitted, both paths turn to WriteInPlace. The replaceable open function and
 * the set of folders already warned about are shared by all threads behind one mutex. Temporary
 * names carry the writer's process id, which the clean-up reads back to leave files of running
 * processes alone.
 */
#include "engine/services/AtomicFile.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace Engine {

namespace {

// The mutex guards both fields below it; hold it for each access.
struct OpenState {
    std::mutex mutex;
    AtomicFile::OpenFunction open;
    // Folders whose in-place fallback has been logged already.
    std::set<std::filesystem::path> warned;
};

OpenState& State()
{
    // Never destroyed: pool workers may still write while static destructors run.
    static OpenState* state = new OpenState;
    return *state;
}

int Open(const std::filesystem::path& path, int flags, mode_t mode)
{
    // The function is copied under the lock and called after its release, so a slow open holds up
    // no other thread, and a hook may itself take the lock.
    AtomicFile::OpenFunction open;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        open = state.open;
    }
    return open ? open(path, flags, mode) : ::open(path.c_str(), flags, mode);
}

Error Failure(const std::filesystem::path& file, std::string_view action, int error)
{
    return MakeError("cannot " + std::string(action) + " " + file.string() + ": " + std::strerror(error));
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& file)
{
    // Process 812 writing "a/save.json" first gets "a/.save.json.812-0.tmp", then "-1". The name
    // stays in the target's folder because rename cannot cross file systems.
    static std::atomic<std::uint64_t> sequence { 0 };
    std::string name = "." + file.filename().string() + "." + std::to_string(::getpid()) + "-"
        + std::to_string(sequence.fetch_add(1)) + std::string(AtomicFile::TEMPORARY_SUFFIX);
    return file.parent_path() / name;
}

// The process id in a temporary file's name, or 0.
pid_t WriterOf(std::string_view name)
{
    // The name must already end with the suffix, since removing more characters than it has is
    // undefined.
    name.remove_suffix(AtomicFile::TEMPORARY_SUFFIX.size());
    // Searching from the end keeps dots and dashes of the target's own name out of the way:
    // ".my-save.json.812-0" still yields 812.
    auto dash = name.rfind('-');
    if (dash == std::string_view::npos)
        return 0;
    auto dot = name.rfind('.', dash);
    if (dot == std::string_view::npos)
        return 0;
    auto digits = name.substr(dot + 1, dash - dot - 1);
    pid_t pid = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // The digits must be used up entirely, so "12x" gives 0, as does an empty field.
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return pid;
}

// Signal 0 delivers nothing and only tests for existence; EPERM means the process exists but
// belongs to someone else. Zero and negative ids are excluded because kill takes them as process
// groups.
bool IsRunning(pid_t pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM); }

Result<void> WriteAll(int fd, const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may accept only part of the bytes, so each round continues behind what is
        // already written.
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return Failure(file, "write", errno);
        }
        written += std::size_t(count);
    }
    return {};
}

// Writes, flushes and closes `fd`, which is open on `file` (or on its temporary file).
Result<void> Finish(int fd, const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    if (auto written = WriteAll(fd, file, bytes); !written) {
        ::close(fd);
        return written;
    }
    if (::fsync(fd) != 0) {
        // Saved first, because close may overwrite errno.
        int error = errno;
        ::close(fd);
        return Failure(file, "flush", error);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0)
        return Failure(file, "write", errno);
    return {};
}

void SyncFolder(const std::filesystem::path& folder)
{
    // Some file systems refuse fsync on a folder; the new content is in the renamed file either
    // way, so a failure here is not reported.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The fallback for a folder that refuses new files: the existing file is truncated and written.
// Without O_CREAT it never makes a file the folder would not have allowed.
Result<void> WriteInPlace(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, int temporaryError)
{
    int fd = Open(file, O_WRONLY | O_TRUNC | O_CLOEXEC, 0);
    // ENOENT means there is no existing file to rewrite, so the folder's refusal is the reason
    // worth reporting.
    if (fd < 0)
        return Failure(file, "write", errno == ENOENT ? temporaryError : errno);
    KELVARA_TRY_VOID(Finish(fd, file, bytes));
    std::filesystem::path folder = file.parent_path();
    bool first = false;
    {
        auto& state = State();
        std::lock_guard lock(state.mutex);
        // insert reports true only for a folder not seen before; the logging waits until the lock
        // is released.
        first = state.warned.insert(folder).second;
    }
    if (first) {
        Log::Warning("cannot create files in " + folder.string() + " (" + std::strerror(temporaryError)
            + "); its files are rewritten in place, so a write cut short can leave one damaged");
    }
    return {};
}

}

void AtomicFile::SetOpenFunction(OpenFunction open)
{
    auto& state = State();
    std::lock_guard lock(state.mutex);
    state.open = std::move(open);
}

Result<void> AtomicFile::Write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes)
{
    auto temporary = TemporaryPathFor(file);
    // O_EXCL fails on an existing name, so a leftover from an earlier process with the same id is
    // never written into.
    int fd = Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        int error = errno;
        if (error == EACCES || error == EPERM)
            return WriteInPlace(file, bytes, error);
        return Failure(file, "write", error);
    }
    // The target has not been touched at this point; only the temporary needs removing.
    if (auto finished = Finish(fd, file, bytes); !finished) {
        ::unlink(temporary.c_str());
        return finished;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return Failure(file, "replace", error);
    }
    SyncFolder(file.parent_path());
    return {};
}

Result<void> AtomicFile::WriteBatch(std::span<const Replacement> files)
{
    struct Pending {
        // Points into the caller's span, which outlives the call.
        const Replacement* replacement;
        std::filesystem::path temporary;
    };
    std::vector<Pending> pending;
    pending.reserve(files.size());
    // Starts at an index because entries already renamed have no temporary left.
    auto removeTemporaries = [&](std::size_t from) {
        for (std::size_t i = from; i < pending.size(); ++i)
            ::unlink(pending[i].temporary.c_str());
    };
    // A set, so that many files in one folder cost one flush.
    std::set<std::filesystem::path> folders;
    for (const auto& replacement : files) {
        auto temporary = TemporaryPathFor(replacement.file);
        int fd = Open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            int error = errno;
            if (error == EACCES || error == EPERM) {
                if (auto written = WriteInPlace(replacement.file, replacement.bytes, error); !written) {
                    removeTemporaries(0);
                    return written;
                }
                // Already flushed by WriteInPlace, so this file joins neither the renames nor the
                // folder flushes.
                continue;
            }
            removeTemporaries(0);
            return Failure(replacement.file, "write", error);
        }
        // Closed unflushed: the flush of the whole file system below covers every one of them,
        // and a batch of thousands of files never holds more than one descriptor.
        auto written = WriteAll(fd, replacement.file, replacement.bytes);
        // A close error is taken only when the write succeeded, which keeps the first error.
        if (::close(fd) != 0 && written)
            written = Failure(replacement.file, "write", errno);
        if (!written) {
            ::unlink(temporary.c_str());
            removeTemporaries(0);
            return written;
        }
        pending.push_back({ &replacement, std::move(temporary) });
        folders.insert(replacement.file.parent_path());
    }
    // Every temporary file's content reaches the device before any of them takes a target's name,
    // so no rename can ever show a file whose content is not there yet.
    for (const auto& folder : folders) {
        // syncfs accepts a descriptor of anything on the file system, so the folder itself serves.
        int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::syncfs(fd) != 0) {
            int error = errno;
            if (fd >= 0)
                ::close(fd);
            removeTemporaries(0);
            return Failure(folder, "flush", error);
        }
        ::close(fd);
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const auto& file = pending[i].replacement->file;
        if (::rename(pending[i].temporary.c_str(), file.c_str()) != 0) {
            int error = errno;
            // If entry 2 of 5 fails, entries 0 and 1 are already replaced and the temporaries of
            // 2, 3 and 4 are removed. The folders are still flushed so that the finished renames
            // last.
            removeTemporaries(i);
            for (const auto& folder : folders)
                SyncFolder(folder);
            return Failure(file, "replace", error);
        }
    }
    for (const auto& folder : folders)
        SyncFolder(folder);
    return {};
}

Result<void> AtomicFile::Write(const std::filesystem::path& file, std::string_view text)
{
    return Write(file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

bool AtomicFile::IsTemporaryFileName(std::string_view name)
{
    // The suffix test must come before WriterOf, which strips the suffix unchecked. A negative
    // number parses there and is rejected by the comparison.
    return name.size() > 1 && name.front() == '.' && name.ends_with(TEMPORARY_SUFFIX) && WriterOf(name) > 0;
}

int AtomicFile::RemoveStaleTemporaries(const std::filesystem::path& folder,
    const std::function<bool(std::string_view name)>& accept)
{
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    // A folder that is missing or cannot be read counts as having nothing to remove.
    if (error)
        return 0;
    int removed = 0;
    for (const auto& entry : entries) {
        std::string name = entry.path().filename().string();
        std::error_code typeError;
        if (!entry.is_regular_file(typeError) || !IsTemporaryFileName(name) || (accept && !accept(name)))
            continue;
        // This also spares the temporaries of the calling process. A leftover whose id now belongs
        // to another process stays until a later call finds that id free.
        if (IsRunning(WriterOf(name)))
            continue;
        if (::unlink(entry.path().c_str()) == 0)
            ++removed;
    }
    return removed;
}

}
