/*
 * Turns reads and writes of player records into HTTP requests and sorts every answer into a
 * success or a failure callback. ReadTable hands on the raw text, while ReadPlayer and WritePlayer
 * convert one record through UserData. UpdatePlayer chains the two: the ETag from the read becomes
 * the condition of the write. The class holds no state between requests; the key, the callbacks
 * and the retry count travel by value inside the lambdas, which run after the calling function has
 * returned.
 */
#include "app/community/PlayersClient.h"

#include "app/community/DatabaseManager.h"
#include "engine/services/HttpClient.h"

#include <nlohmann/json.hpp>

namespace {

using Engine::HttpClient;
using Engine::HttpError;
using Engine::HttpResponse;

std::string StatusMessage(const char* method, const std::string& url, const HttpResponse& response)
{
    // At most 200 bytes of the body go into the message, so a long error page cannot fill the log.
    // An empty body adds nothing, not even the space: a bare 404 ends in "HTTP 404".
    std::string body = response.body.substr(0, 200);
    return std::string(method) + " " + url + ": HTTP " + std::to_string(response.status) + (body.empty() ? "" : " " + body);
}

}

void PlayersClient::ReadTable(std::function<void(const std::string& text)> onSuccess, Failure onFailure)
{
    std::string url = DatabaseManager::PlayersUrl();
    HttpClient::Shared()
        .Get(url)
        .Then([url, onSuccess, onFailure](const HttpResponse& response) {
            if (!response.IsSuccess())
                return onFailure(StatusMessage("GET", url, response));
            onSuccess(response.body);
        })
        .Catch([onFailure](const HttpError& error) { onFailure(error.message); });
}

void PlayersClient::ReadPlayer(const std::string& key, bool withETag, std::function<void(const PlayerRead&)> onSuccess, Failure onFailure)
{
    std::string url = DatabaseManager::PlayerUrl(key);
    Engine::HttpHeaders headers;
    if (withETag)
        headers.emplace_back("X-Firebase-ETag", "true");
    HttpClient::Shared()
        .Get(url, std::move(headers))
        .Then([url, onSuccess, onFailure](const HttpResponse& response) {
            if (!response.IsSuccess())
                return onFailure(StatusMessage("GET", url, response));
            // With exceptions switched off, malformed text gives a discarded value, which leads to
            // onFailure like the other errors.
            auto json = nlohmann::ordered_json::parse(response.body, nullptr, false);
            if (json.is_discarded())
                return onFailure("GET " + url + ": the answer is not JSON");
            PlayerRead read;
            read.etag = response.Header("ETag");
            // A JSON null is still a success, with the record left empty.
            // RegistrationUI::Registration takes exactly this as a free name, so it must stay
            // distinct from a failure.
            if (!json.is_null()) {
                auto record = UserData::FromJson(json);
                if (!record)
                    return onFailure("GET " + url + ": " + record.GetError().message);
                read.record = std::move(*record);
            }
            onSuccess(read);
        })
        .Catch([onFailure](const HttpError& error) { onFailure(error.message); });
}

void PlayersClient::WritePlayer(const std::string& key, const UserData& record, std::optional<std::string> etag, std::function<void()> onSuccess,
    std::function<void(const std::string& message, bool preconditionFailed)> onFailure)
{
    std::string url = DatabaseManager::PlayerUrl(key);
    Engine::HttpHeaders headers;
    if (etag)
        headers.emplace_back("if-match", *etag);
    HttpClient::Shared()
        .Put(url, record.ToJson().dump(), std::move(headers))
        .Then([url, onSuccess, onFailure](const HttpResponse& response) {
            if (!response.IsSuccess())
                return onFailure(StatusMessage("PUT", url, response), response.status == 412);
            // Only a 412 answer sets the flag to true. A transport error passes false below, so
            // UpdateAttempt does not repeat a write whose outcome is unknown.
            onSuccess();
        })
        .Catch([onFailure](const HttpError& error) { onFailure(error.message, false); });
}

void PlayersClient::UpdatePlayer(const std::string& key, std::function<void(UserData&)> change, std::function<void(const UserData&)> onChanged)
{
    UpdateAttempt(key, std::move(change), std::move(onChanged), 0);
}

void PlayersClient::UpdateAttempt(const std::string& key, std::function<void(UserData&)> change, std::function<void(const UserData&)> onChanged, int retry)
{
    ReadPlayer(
        key, true,
        [key, change, onChanged, retry](const PlayerRead& read) {
            if (!read.record || read.record->name.empty())
                return;
            // The change is applied to a copy of the record just read, never to the result of an
            // earlier attempt. With 5 likes read and another device storing 6 meanwhile, the write
            // of 6 is refused, the next read gives 6 and 7 is written; onChanged has then seen 6
            // and 7.
            UserData record = *read.record;
            change(record);
            if (onChanged)
                onChanged(record);
            WritePlayer(
                key, record, read.etag, [] { },
                [key, change, onChanged, retry](const std::string&, bool preconditionFailed) {
                    // The first attempt has retry 0, so with MAX_RETRIES at 3 there are at most
                    // four reads and four writes.
                    if (preconditionFailed && retry < MAX_RETRIES)
                        UpdateAttempt(key, change, onChanged, retry + 1);
                });
        },
        [](const std::string&) { });
}
