#pragma once

#include "server/DatabasePath.h"
#include "server/HttpRequest.h"
#include "server/HttpResponse.h"
#include "server/PushIdGenerator.h"
#include "server/RequestOptions.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Server {

class TreeStore;
class TreeConnection;

// Answers the Firebase Realtime Database REST protocol over a TreeStore: GET, PUT, PATCH,
// POST and DELETE on any location addressed by a path ending in ".json" (HEAD as GET, OPTIONS
// with the list of methods), with the query
// parameters, ETags, method override and error bodies of the hosted database. Bad input is
// refused with {"error": "..."} before anything is stored. Safe to call from several threads.
class FirebaseHandler {
public:
    // With a non-empty `authSecret`, requests that change data must carry ?auth=<secret>.
    FirebaseHandler(TreeStore& store, std::string authSecret);

    HttpResponse Handle(const HttpRequest& request);

    // A request target fit for a log: the value of every auth parameter is hidden.
    static std::string LoggableTarget(std::string_view target);

private:
    struct Call {
        const HttpRequest& request;
        std::string method;
        DatabasePath path;
        RequestOptions options;
    };

    HttpResponse Get(const Call& call);
    HttpResponse Put(const Call& call);
    HttpResponse Patch(const Call& call);
    HttpResponse Post(const Call& call);
    HttpResponse Delete(const Call& call);
    bool Authorized(const Call& call) const;
    // Runs `change` in one write unless the request's if-match names another version of the
    // location. Answers the failure, or 412 with the current value; none when the change is made.
    std::optional<HttpResponse> WriteIfMatches(const Call& call, const std::function<Engine::Result<void>(TreeConnection&)>& change);

    TreeStore& store;
    std::string authSecret;
    PushIdGenerator pushIds;
};

}
