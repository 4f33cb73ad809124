#pragma once

#include "app/store/WriteFailure.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Controller::Save {

// Carries record writes and deletions to the shared thread pool. Each request names one file;
// one job at a time works on a file and carries out its requests in the order they were made,
// skipping any that a later request for the same file replaced before the job reached it, so the
// file always ends up as the last request left it. Requests made together with WriteInOrder reach
// the disk one after the other. A write that fails is kept and made again, with the newest
// content asked for its file, by the next request of any file (or RetryFailed), until it succeeds.
// Failures are logged on the frame thread, one line per failed write or deletion, naming the file
// and the reason, and raised there as SaveController::OnWriteFailed.
class RecordWriter {
public:
    // One new content of a file. `record` is the object the bytes were taken from: the job holds
    // that object's ObjectLock while it writes, as the record's own lock.
    struct Change {
        const void* record = nullptr;
        std::filesystem::path file;
        std::vector<std::uint8_t> bytes;
    };

    // Queues `bytes` as the new content of `file`.
    static void Write(const void* record, std::filesystem::path file, std::vector<std::uint8_t> bytes);
    // Queues the changes so that each reaches its file only once the one before it has reached
    // its own: a process ended at any moment leaves the first few written and the others as they
    // were. A change whose write fails holds back the ones after it until it is written. A later
    // request for a file replaces a change of the same file that is still waiting; the changes
    // after that one then wait for the newer request instead.
    static void WriteInOrder(std::vector<Change> changes);
    // Queues the deletion of `file` (nothing happens when it does not exist).
    static void Remove(std::filesystem::path file);
    // Queues every failed write or deletion again.
    static void RetryFailed();

    // The number of files with a request that no worker has finished yet.
    static std::size_t PendingFiles();
    // The files whose last write or deletion failed and waits to be made again.
    static std::vector<std::filesystem::path> FailedFiles();
    // Forgets the failed requests. Tests only, while no write runs.
    static void ForgetFailedForTests();

    // One queued change of a file: new content, or its deletion.
    struct Request;

private:
    static void Submit(std::vector<Request> heads);
    static std::vector<WriteFailure> Drain(const std::string& key);
    static void Start(const std::vector<std::string>& keys);
};

}
