#pragma once

#include "app/community/PlayersFailure.h"
#include "app/community/UserData.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The requests of the players table over the runtime's HTTP client. Every callback runs on the
// frame thread in a later frame. A status outside 2xx, a transport error, a time-out, a body
// over the size limit and a body that cannot be read all end in the failure callback, with the
// kind of failure the user is told and a message for the log.
class PlayersClient {
public:
    using Failure = std::function<void(const PlayersFailure& failure)>;

    // What a read of one player delivered: no record when the database answered `null` (nothing
    // stored at that key), and the location's ETag when it was asked for and sent.
    struct PlayerRead {
        std::optional<UserData> record;
        std::optional<std::string> etag;
    };

    // The end of UpdatePlayer: the record as the database acknowledged it, or why it was not
    // written; neither when there is no record (or one without a name) at the key.
    struct UpdateOutcome {
        std::optional<UserData> stored;
        std::optional<PlayersFailure> failure;
    };

    // The ETag of a location that holds nothing: a write under `if-match` with it creates the
    // record only while the key is free.
    static constexpr const char* NULL_ETAG = "null_etag";
    // A conditional update is tried at most this often in all when the database keeps refusing
    // it because another device changed the record meanwhile (412).
    static constexpr int MAX_ATTEMPTS = 8;
    // The pause before the n-th retry is drawn from [BACKOFF << n, 2 * BACKOFF << n), at most
    // MAX_BACKOFF, so that devices that collided once do not collide again in step.
    static constexpr std::chrono::milliseconds BACKOFF { 10 };
    static constexpr std::chrono::milliseconds MAX_BACKOFF { 400 };

    // The whole table's text; the caller parses it.
    static void ReadTable(std::function<void(const std::string& text)> onSuccess, Failure onFailure);
    // The text of the `limit` players with the most training time, of those with at most `atMost`
    // (every player without it): an ordered query by time. A server may ignore the query and
    // answer the whole table; the caller parses, orders and cuts it (PlayersTable::Page).
    static void ReadPage(std::size_t limit, std::optional<float> atMost, std::function<void(const std::string& text)> onSuccess, Failure onFailure);
    // The text of the players with at least `time` training time: those ahead of a player with
    // that time, and those level with it.
    static void ReadAtLeast(float time, std::function<void(const std::string& text)> onSuccess, Failure onFailure);
    // One player's record. With `withETag` the request asks for the location's ETag; `delay`
    // holds the request back (a back-off).
    static void ReadPlayer(const std::string& key, bool withETag, std::function<void(const PlayerRead&)> onSuccess, Failure onFailure,
        std::chrono::milliseconds delay = {});
    // Replaces the record at `key`. With `ifMatch` the write is applied only while the location
    // still has that ETag (NULL_ETAG: only while nothing is stored there); a refusal for that
    // reason is a failure of kind Conflict.
    static void WritePlayer(const std::string& key, const UserData& record, std::optional<std::string> ifMatch, std::function<void()> onSuccess,
        Failure onFailure);

    // Read-modify-write of one record that cannot overwrite a change made meanwhile by another
    // device: reads with its ETag, applies `change`, writes under `if-match`, and on 412 starts
    // over from the read after a short random pause, up to MAX_ATTEMPTS in all. A server that
    // sends no ETag gets a plain write. A missing record or one without a name is left alone.
    static void UpdatePlayer(const std::string& key, std::function<void(UserData&)> change, std::function<void(const UpdateOutcome&)> onDone = {});

    // The pause before retry number `retry` (1 for the first).
    static std::chrono::milliseconds Backoff(int retry);

private:
    static void UpdateAttempt(const std::string& key, std::function<void(UserData&)> change, std::function<void(const UpdateOutcome&)> onDone, int attempt);
};
