/*
 * Turns operations on the players table into HTTP requests and their answers into success or
 * failure callbacks. Table reads pass on the raw body, while the read of a single player also
 * parses it. An update chains a read and a write: the ETag from the read becomes the condition of
 * the write, and a conflict runs the pair again with a higher attempt number. Apart from the
 * generator for the pauses, an update's state travels in the captures of its callbacks, so several
 * can run side by side.
 */
#include "app/community/PlayersClient.h"

#include "app/community/DatabaseManager.h"
#include "engine/services/HttpClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>

namespace {

using Engine::HttpClient;
using Engine::HttpError;
using Engine::HttpResponse;

// A time as a query bound, written as a record writes it, so that a bound equal to a stored time
// compares equal.
std::string Bound(float time) { return nlohmann::json(time).dump(); }

// Shared by the table reads. An answer with an error status also arrives in Then, so the status is
// checked before the body is passed on; Catch gets the requests that ended without a usable
// response.
void ReadText(const std::string& url, std::function<void(const std::string& text)> onSuccess, PlayersClient::Failure onFailure)
{
    HttpClient::Shared()
        .Get(url)
        .Then([url, onSuccess, onFailure](const HttpResponse& response) {
            if (!response.IsSuccess())
                return onFailure(PlayersFailure::Of("GET", url, response));
            onSuccess(response.body);
        })
        .Catch([onFailure](const HttpError& error) { onFailure(PlayersFailure::Of(error)); });
}

// UpdatePlayer may be called without onDone, and calling an empty std::function would throw.
void Done(const std::function<void(const PlayersClient::UpdateOutcome&)>& onDone, PlayersClient::UpdateOutcome outcome)
{
    if (onDone)
        onDone(outcome);
}

}

void PlayersClient::ReadTable(std::function<void(const std::string& text)> onSuccess, Failure onFailure)
{
    ReadText(DatabaseManager::PlayersUrl(), std::move(onSuccess), std::move(onFailure));
}

void PlayersClient::ReadPage(std::size_t limit, std::optional<float> atMost, std::function<void(const std::string& text)> onSuccess, Failure onFailure)
{
    // The %22 are the encoded quotes the database expects around the field name. A limit of 53 and
    // a bound of 12.5 give orderBy=%22time%22&limitToLast=53&endAt=12.5.
    std::string query = "orderBy=%22time%22&limitToLast=" + std::to_string(limit);
    if (atMost)
        query += "&endAt=" + Bound(*atMost);
    ReadText(DatabaseManager::PlayersUrl(query), std::move(onSuccess), std::move(onFailure));
}

void PlayersClient::ReadAtLeast(float time, std::function<void(const std::string& text)> onSuccess, Failure onFailure)
{
    ReadText(DatabaseManager::PlayersUrl("orderBy=%22time%22&startAt=" + Bound(time)), std::move(onSuccess), std::move(onFailure));
}

void PlayersClient::ReadPlayer(const std::string& key, bool withETag, std::function<void(const PlayerRead&)> onSuccess, Failure onFailure,
    std::chrono::milliseconds delay)
{
    std::string url = DatabaseManager::PlayerUrl(key);
    Engine::HttpHeaders headers;
    if (withETag)
        headers.emplace_back("X-Firebase-ETag", "true");
    HttpClient::Shared()
        .Get(url, std::move(headers), delay)
        .Then([url, onSuccess, onFailure](const HttpResponse& response) {
            if (!response.IsSuccess())
                return onFailure(PlayersFailure::Of("GET", url, response));
            // With exceptions switched off, bad JSON yields a discarded value, which is turned
            // into a failure here instead of throwing inside the callback.
            auto json = nlohmann::ordered_json::parse(response.body, nullptr, false);
            if (json.is_discarded())
                return onFailure(PlayersFailure::Unreadable("GET", url, "the answer is not JSON"));
            PlayerRead read;
            read.etag = response.Header("ETag");
            // A null answer is a success with no record. A record that is present but does not
            // convert is a failure, so callers can tell the two apart.
            if (!json.is_null()) {
                auto record = UserData::FromJson(json);
                if (!record)
                    return onFailure(PlayersFailure::Unreadable("GET", url, record.GetError().message));
                read.record = std::move(*record);
            }
            onSuccess(read);
        })
        .Catch([onFailure](const HttpError& error) { onFailure(PlayersFailure::Of(error)); });
}

void PlayersClient::WritePlayer(const std::string& key, const UserData& record, std::optional<std::string> ifMatch, std::function<void()> onSuccess,
    Failure onFailure)
{
    std::string url = DatabaseManager::PlayerUrl(key);
    Engine::HttpHeaders headers;
    // Without an ETag the header is left out and the write is unconditional.
    if (ifMatch)
        headers.emplace_back("if-match", *ifMatch);
    HttpClient::Shared()
        .Put(url, record.ToJson().dump(), std::move(headers))
        .Then([url, onSuccess, onFailure](const HttpResponse& response) {
            if (!response.IsSuccess())
                return onFailure(PlayersFailure::Of("PUT", url, response));
            onSuccess();
        })
        .Catch([onFailure](const HttpError& error) { onFailure(PlayersFailure::Of(error)); });
}

void PlayersClient::UpdatePlayer(const std::string& key, std::function<void(UserData&)> change, std::function<void(const UpdateOutcome&)> onDone)
{
    UpdateAttempt(key, std::move(change), std::move(onDone), 1);
}

std::chrono::milliseconds PlayersClient::Backoff(int retry)
{
    // Its own generator: the runtime's sequence (avatar colours) stays as it would be.
    static std::minstd_rand generator { std::random_device {}() };
    // The base doubles from 10 ms and is held at 200 ms: retry 1 waits 10 to 19 ms, retry 5 waits
    // 160 to 319, and from retry 6 on it is 200 to 399. The clamp keeps the shift count between 0
    // and 16 for any argument.
    auto low = std::min(BACKOFF * (1 << std::clamp(retry - 1, 0, 16)), MAX_BACKOFF / 2);
    // Both ends of this distribution are included, hence the minus one.
    std::uniform_int_distribution<long long> pause(low.count(), 2 * low.count() - 1);
    return std::chrono::milliseconds(pause(generator));
}

void PlayersClient::UpdateAttempt(const std::string& key, std::function<void(UserData&)> change, std::function<void(const UpdateOutcome&)> onDone, int attempt)
{
    // The first attempt starts at once; attempt 2 waits for Backoff(1).
    auto delay = attempt > 1 ? Backoff(attempt - 1) : std::chrono::milliseconds {};
    ReadPlayer(
        key, true,
        [key, change, onDone, attempt](const PlayerRead& read) {
            // Ends with an empty outcome, neither stored nor failed, and writes nothing.
            if (!read.record || read.record->name.empty())
                return Done(onDone, {});
            UserData record = *read.record;
            // `change` runs once per attempt, each time on a fresh copy of what was read, so it
            // has to bear being repeated.
            change(record);
            // The record reported as stored is the one that was sent, captured by value and passed
            // on only after the write succeeded.
            WritePlayer(
                key, record, read.etag, [onDone, record] { Done(onDone, { record, std::nullopt }); },
                [key, change, onDone, attempt](const PlayersFailure& failure) {
                    // Only a conflict is worth another round, since a new read brings a new ETag.
                    // A conflict on attempt 8 is reported like any other failure.
                    if (failure.kind == PlayersFailure::Kind::Conflict && attempt < MAX_ATTEMPTS)
                        return UpdateAttempt(key, change, onDone, attempt + 1);
                    Done(onDone, { std::nullopt, failure });
                });
        },
        [onDone](const PlayersFailure& failure) { Done(onDone, { std::nullopt, failure }); }, delay);
}
