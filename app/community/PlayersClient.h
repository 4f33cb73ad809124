#pragma once

#include "app/community/UserData.h"

#include <functional>
#include <optional>
#include <string>

// The three requests of the players table over the runtime's HTTP client. Every callback runs on
// the frame thread in a later frame. A status outside 2xx, a transport error, a time-out, a body
// over the size limit and a body that cannot be read all end in the failure callback with a
// message for the log; nothing is retried except a conditional write refused with 412.
class PlayersClient {
public:
    using Failure = std::function<void(const std::string& message)>;

    // What a read of one player delivered: no record when the database answered `null` (nothing
    // stored at that key), and the location's ETag when it was asked for and sent.
    struct PlayerRead {
        std::optional<UserData> record;
        std::optional<std::string> etag;
    };

    // A conditional write tried again at most this often after the database refused it (412).
    static constexpr int MAX_RETRIES = 3;

    // The whole table's text; the caller parses it.
    static void ReadTable(std::function<void(const std::string& text)> onSuccess, Failure onFailure);
    // One player's record. With `withETag` the request asks for the location's ETag.
    static void ReadPlayer(const std::string& key, bool withETag, std::function<void(const PlayerRead&)> onSuccess, Failure onFailure);
    // Replaces the record at `key`. With an ETag the write is applied only while the location
    // still has it; a refusal reaches onFailure with `preconditionFailed` set.
    static void WritePlayer(const std::string& key, const UserData& record, std::optional<std::string> etag, std::function<void()> onSuccess,
        std::function<void(const std::string& message, bool preconditionFailed)> onFailure);

    // Read-modify-write of one record that cannot overwrite a change made meanwhile by another
    // device: reads with its ETag, applies `change`, writes under `if-match`, and on 412 starts
    // over from the read. A server that sends no ETag gets a plain write. A missing record or one
    // without a name is left alone. `onChanged` sees each changed record just before its write.
    // Failures are dropped: the callers report nothing.
    static void UpdatePlayer(const std::string& key, std::function<void(UserData&)> change, std::function<void(const UserData&)> onChanged = { });

private:
    static void UpdateAttempt(const std::string& key, std::function<void(UserData&)> change, std::function<void(const UserData&)> onChanged, int retry);
};
