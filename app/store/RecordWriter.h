#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Controller::Save {

// Carries record writes and deletions to the shared thread pool. Each request names one file;
// one job at a time works on a file and carries out its requests in the order they were made,
// skipping any that a later request for the same file replaced before the job reached it, so the
// file always ends up as the last request left it. Failures are logged on the frame
// thread, one line per failed write or deletion, naming the file and the reason.
class RecordWriter {
public:
    // Queues `bytes` as the new content of `file`. `record` is the object the bytes were taken
    // from: the job holds that object's ObjectLock while it writes, as the record's own lock.
    static void Write(const void* record, std::filesystem::path file, std::vector<std::uint8_t> bytes);
    // Queues the deletion of `file` (nothing happens when it does not exist).
    static void Remove(std::filesystem::path file);
    // The number of files with a request that no worker has finished yet.
    static std::size_t PendingFiles();

    // One queued change of a file: new content, or its deletion.
    struct Request;

private:
    static void Queue(std::filesystem::path file, Request request);
    static std::vector<std::string> Drain(const std::string& key);
};

}
