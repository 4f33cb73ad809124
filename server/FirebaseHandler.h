#pragma once

#include "server/DatabasePath.h"
#include "server/HttpRequest.h"
#include "server/HttpResponder.h"
#include "server/HttpResponse.h"
#include "server/MemoryBudget.h"
#include "server/PushIdGenerator.h"
#include "server/RequestOptions.h"
#include "server/TableStore.h"
#include "server/rules/AccessRules.h"
#include "server/rules/RuleOverlay.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace Server {

class ReadCache;
class TableStore;
class TreeConnection;

// Answers the Firebase Realtime Database REST protocol over a TableStore: GET, PUT, PATCH,
// POST and DELETE on any location addressed by a path ending in ".json" (HEAD as GET, OPTIONS
// with the list of methods), with the query parameters, ETags, method override and error
// bodies of the hosted database. Bad input is refused with {"error": "..."} before anything
// is stored. Read answers are kept in a ReadCache that the store's writes keep current. With
// access rules, a request they refuse is answered 401 {"error": "Permission denied"}; a write
// is checked inside its own transaction, against the data it replaces. Safe to call from
// several threads.
class FirebaseHandler {
public:
    // A request that carries ?auth=<secret> of a non-empty `authSecret`, or an admin token
    // signed with it, is not held to the rules; the rules see a sign-in token's auth data (see
    // AuthToken), and any other auth value is refused 401. Without `rules`, writes must carry the
    // secret or an admin token when there is a secret, and every other request is allowed. Ordered queries by a child that the rules index use the store's
    // index (TableStore::CreateIndex), which PlayersServer creates.
    FirebaseHandler(TableStore& store, ReadCache& cache, std::string authSecret, std::shared_ptr<const Rules::AccessRules> rules = nullptr);

    // The answer when it is at hand: a refusal, OPTIONS, a read whose answer is kept and still
    // current (not with a store that other servers share), or a small write that the store
    // commits at once because no other commit is under way (TableStore::WriteNow: it waits for
    // that one commit only); none otherwise. Runs on the thread that reads the request.
    std::optional<HttpResponse> AnswerAtOnce(const HttpRequest& request);
    // Answers `request` through `respond`: a read at once, a write once it is committed.
    void Handle(const HttpRequest& request, const HttpResponder& respond);

    // Holds each write's parsed body and its copies in `budget` until the write is answered;
    // a write whose trees do not fit beside what is held gets 503, one that could never fit 413.
    // A read holds the tree and text of its answer there as it builds them (ReadMeter): 503
    // with Retry-After when they do not fit beside what is held, 400 when they never could.
    // Without a budget requests are not counted.
    void HoldRequestsIn(std::shared_ptr<MemoryBudget> budget) { memory = std::move(budget); }

    // A request target fit for a log: the value of every auth parameter is hidden.
    static std::string LoggableTarget(std::string_view target);

private:
    struct Call {
        const HttpRequest& request;
        std::string method;
        DatabasePath path;
        RequestOptions options;
        // Whether the request carries the secret or an admin token: the table owner's keys.
        bool owner = false;
        // Who asks, as the rules see it: the auth of a sign-in token, the time, the query.
        Rules::RuleRequest asking {};
        // Whether the access rules decide this request (not the owner's).
        bool ruled = false;
        // A read whose rules look at stored data, decided beside the read itself.
        bool readNeedsData = false;
    };

    // The checks every request passes before its method is served: the failure's answer, or
    // the call to serve.
    std::variant<HttpResponse, Call> Prepare(const HttpRequest& request);
    // The kept answer to a read, when there is one and it may be used.
    std::optional<HttpResponse> Kept(const Call& call);
    // Reads and renders the answer, holding its memory in the budget until `respond` is done.
    HttpResponse Get(const Call& call, const HttpResponder& respond);
    // A write ready for the store: the location it may change, each update's location with
    // its new value, and the answer once it is committed.
    struct Write {
        DatabasePath location;
        std::vector<Rules::RuleUpdate> updates;
        HttpResponse success;
    };
    struct WriteOutcome;
    // The write a PUT, PATCH, POST or DELETE asks for, or the answer that refuses it.
    std::variant<HttpResponse, Write> PrepareWrite(const Call& call);
    std::variant<HttpResponse, Write> Put(const Call& call);
    std::variant<HttpResponse, Write> Patch(const Call& call);
    std::variant<HttpResponse, Write> Post(const Call& call);
    std::variant<HttpResponse, Write> Delete(const Call& call);
    bool Authorized(const Call& call) const;
    // Reads the request's credentials (?auth=: the secret or a sign-in token) into `call`; the
    // refusal of a token that does not verify.
    std::optional<HttpResponse> SignIn(Call& call) const;
    // The store's work for the updates: applied unless the request's if-match names another
    // version of the location (412 with the current value) or the rules refuse them (401).
    TableStore::Work WriteWork(const Call& call, std::vector<Rules::RuleUpdate> updates, std::shared_ptr<WriteOutcome> outcome) const;
    static HttpResponse Finish(const Engine::Result<void>& result, const WriteOutcome& outcome, const HttpResponse& success);
    // Submits the write and answers through `respond` once it is committed or has failed.
    void Commit(const Call& call, Write write, const HttpResponder& respond);
    // A small write committed on this thread when the store has no commit under way, so that a
    // lone writer is answered without a hand-over between threads; none otherwise.
    std::optional<HttpResponse> WriteAtOnce(const Call& call);

    // Reserves the memory that the write's trees will take until `respond` is done with; the
    // refusal when it does not fit.
    std::optional<HttpResponse> HoldWrite(const Call& call, const HttpResponder& respond);

    TableStore& store;
    ReadCache& cache;
    std::shared_ptr<MemoryBudget> memory;
    std::string authSecret;
    std::shared_ptr<const Rules::AccessRules> rules;
    // The locations and children with a ChildIndex in the store, encoded.
    std::set<std::pair<std::string, std::string>> indexed;
    PushIdGenerator pushIds;
};

}
