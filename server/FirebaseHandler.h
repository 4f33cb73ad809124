#pragma once

#include "server/DatabasePath.h"
#include "server/HttpRequest.h"
#include "server/HttpResponder.h"
#include "server/HttpResponse.h"
#include "server/PushIdGenerator.h"
#include "server/RequestOptions.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Server {

class ReadCache;
class TreeStore;
class TreeConnection;

// Answers the Firebase Realtime Database REST protocol over a TreeStore: GET, PUT, PATCH,
// POST and DELETE on any location addressed by a path ending in ".json" (HEAD as GET, OPTIONS
// with the list of methods), with the query parameters, ETags, method override and error
// bodies of the hosted database. Bad input is refused with {"error": "..."} before anything
// is stored. Read answers are kept in a ReadCache that the store's writes keep current. Safe
// to call from several threads.
class FirebaseHandler {
public:
    // With a non-empty `authSecret`, requests that change data must carry ?auth=<secret>.
    FirebaseHandler(TreeStore& store, ReadCache& cache, std::string authSecret);

    // The answer when it needs no storage: a refusal, OPTIONS, or a read whose answer is kept
    // and still current; none otherwise. Never waits, so it may run on the thread that reads
    // the request.
    std::optional<HttpResponse> AnswerAtOnce(const HttpRequest& request);
    // Answers `request` through `respond`: a read at once, a write once it is committed.
    void Handle(const HttpRequest& request, const HttpResponder& respond);

    // A request target fit for a log: the value of every auth parameter is hidden.
    static std::string LoggableTarget(std::string_view target);

private:
    struct Call {
        const HttpRequest& request;
        std::string method;
        DatabasePath path;
        RequestOptions options;
    };
    using Write = std::function<Engine::Result<void>(TreeConnection&)>;

    // The checks every request passes before its method is served: the failure's answer, or
    // the call to serve.
    std::variant<HttpResponse, Call> Prepare(const HttpRequest& request);
    HttpResponse Get(const Call& call);
    void Put(const Call& call, const HttpResponder& respond);
    void Patch(const Call& call, const HttpResponder& respond);
    void Post(const Call& call, const HttpResponder& respond);
    void Delete(const Call& call, const HttpResponder& respond);
    bool Authorized(const Call& call) const;
    // Runs `change` in one write unless the request's if-match names another version of the
    // location; then answers `success`, the failure, or 412 with the current value.
    void WriteIfMatches(const Call& call, Write change, HttpResponse success, const HttpResponder& respond);

    TreeStore& store;
    ReadCache& cache;
    std::string authSecret;
    PushIdGenerator pushIds;
};

}
