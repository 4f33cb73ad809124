#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Controller::Save {

// A record write that did not reach its file, as the frame thread is told of it. The record stays
// changed in memory and its latest content is written again with the next write of any record
// (or SaveController::RetryFailedWrites), until it is stored.
struct WriteFailure {
    enum class Reason {
        // No space left on the device, or the user's disk quota is used up.
        DiskFull,
        // Anything else: the folder is read-only, not permitted, missing, not a folder.
        NotWritable,
    };

    std::filesystem::path file;
    Reason reason = Reason::NotWritable;
    // The log line's reason: "cannot write FILE: No space left on device".
    std::string message;

    // The reason a failure message gives. The file layer ends each message with the system's
    // text for its error number, so the two errors of a full disk are told by that text.
    static Reason ReasonOf(std::string_view message);
};

}
