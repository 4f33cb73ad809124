#include "server/FirebaseHandler.h"

#include "server/AuthToken.h"
#include "server/ETag.h"
#include "server/JsonMemoryEstimate.h"
#include "server/QueryFilter.h"
#include "server/ReadCache.h"
#include "server/ReadMeter.h"
#include "server/TableStore.h"
#include "server/TreeValue.h"
#include "server/rules/AccessRules.h"
#include "server/rules/RuleCache.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace Server {

using nlohmann::json;

namespace {

constexpr std::string_view JSON_SUFFIX = ".json";
// A write keeps its parsed body, the body's stored form and the rendered answer until it is
// committed.
constexpr size_t WRITE_TREE_COPIES = 3;
constexpr size_t SMALL_BODY = 1024;
constexpr size_t SMALL_BODY_BYTES_PER_BYTE = 96;
constexpr const char* ALLOWED_METHODS = "GET, PUT, PATCH, POST, DELETE, HEAD, OPTIONS";
// Writes with larger bodies are parsed on a worker thread, never on the thread that reads
// requests.
constexpr size_t AT_ONCE_BODY_BYTES = 4096;

// An indent of -1 gives a single line without spaces, the form ETags are computed from. Characters
// outside ASCII are written as they are, and the replace handler puts U+FFFD in place of invalid
// UTF-8, where the default handler would throw.
std::string Dump(const json& value, int indent = -1)
{
    return value.dump(indent, ' ', false, json::error_handler_t::replace);
}

// The message passes through Dump, so quotes and control characters in it are escaped and the body
// stays valid JSON.
HttpResponse Error(int status, std::string message)
{
    return HttpResponse::Json(status, Dump(json { { "error", std::move(message) } }));
}

// Changes ASCII letters alone, whatever the locale: 'a' is 97 and becomes 65, 'A'.
std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    }
    return text;
}

bool SameSecret(std::string_view given, std::string_view secret)
{
    // Constant time in the length of the secret, so timing does not reveal how much matched.
    unsigned char difference = given.size() == secret.size() ? 0 : 1;
    // Runs over the whole secret, with 0 standing in for bytes that `given` lacks. The starting
    // value of 1 for unequal lengths is what rejects a longer text that begins with the secret:
    // for "abcdX" against "abcd" the loop itself finds no difference.
    for (size_t i = 0; i < secret.size(); ++i)
        difference |= static_cast<unsigned char>(secret[i] ^ (i < given.size() ? given[i] : 0));
    return difference == 0;
}

// The host part of an Origin header ("http://host:port" gives "host:port").
std::string_view OriginHost(std::string_view origin)
{
    size_t scheme = origin.find("://");
    // Text without a scheme is returned whole, so the opaque origin "null" stays "null" and does
    // not equal an ordinary Host header.
    return scheme == std::string_view::npos ? origin : origin.substr(scheme + 3);
}

// The answer to a successful request: the value's text in the asked format, 204 for
// print=silent.
HttpResponse AnswerText(std::string text, const RequestOptions& options, std::optional<std::string> etag = std::nullopt)
{
    HttpResponse response;
    // A silent answer drops the text but still gets the ETag and Cache-Control headers below.
    if (options.print == PrintFormat::Silent) {
        response.status = 204;
    } else {
        response = HttpResponse::Json(200, std::move(text));
    }
    if (etag)
        response.headers.emplace_back("ETag", *etag);
    response.headers.emplace_back("Cache-Control", "no-cache");
    return response;
}

// Skips the dump for a silent answer, since AnswerText would discard the text.
std::string Render(const json& value, const RequestOptions& options)
{
    return options.print == PrintFormat::Silent ? std::string() : Dump(value, options.print == PrintFormat::Pretty ? 2 : -1);
}

HttpResponse Answer(const json& rendered, const RequestOptions& options, std::optional<std::string> etag = std::nullopt)
{
    return AnswerText(Render(rendered, options), options, std::move(etag));
}

// The header's value must be exactly "true"; "True" or "1" does not ask for a tag.
bool WantsETag(const HttpRequest& request)
{
    const std::string* header = request.Header("x-firebase-etag");
    return header && *header == "true";
}

// Parses a request body that must hold a value for `path`, checking its size of nesting before
// anything recursive looks at it.
Engine::Result<json> ParseBody(const std::string& body, size_t baseDepth)
{
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return Engine::MakeError("No data supplied.");
    if (TreeValue::TextNestingDepth(body) > DatabasePath::MAX_DEPTH + 1)
        return Engine::MakeError("Invalid data; data is nested more than 32 levels deep.");
    // With exceptions turned off, a syntax error comes back as a discarded value.
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded())
        return Engine::MakeError("Invalid data; couldn't parse JSON object, array, or value.");
    // One level looser than StoredValue, which every write also passes and which has the last
    // word. For a PUT at depth 30, a body of depth 3 gets through here (33 is not above 33) and is
    // refused there (33 is above 32).
    if (baseDepth + TreeValue::Depth(parsed) > DatabasePath::MAX_DEPTH + 1)
        return Engine::MakeError("Invalid data; data is nested more than 32 levels deep.");
    return parsed;
}

// The keys of the path and the nesting of the value share one limit: at a path of depth 2, a value
// may be at most 30 deep. The depth is checked before Normalize walks the value.
Engine::Result<json> StoredValue(const json& value, const DatabasePath& path)
{
    if (path.Depth() + TreeValue::Depth(value) > DatabasePath::MAX_DEPTH)
        return Engine::MakeError("Invalid data; data is nested more than 32 levels deep.");
    return TreeValue::Normalize(value);
}

// What a member of `key` holding `value` adds to an answer's tree and text, for members that
// are made by other means than TreeConnection::Read.
Engine::Result<void> CountMember(ReadMeter& meter, std::string_view key, const json& value)
{
    size_t heap = value.is_string() ? JsonMemoryEstimate::String(value.get_ref<const std::string&>().size()) : 0;
    size_t text = value.is_string() ? value.get_ref<const std::string&>().size() + 2 : 24;
    return meter.Add(JsonMemoryEstimate::Member(key.size()) + heap, key.size() + 4 + text);
}

Engine::Result<json> ReadShallow(TreeConnection& connection, const DatabasePath& path, ReadMeter& meter)
{
    json value;
    std::string lastKey;
    KELVARA_TRY_VOID(connection.Scan(path, [&](const TreeConnection::Row& row) -> Engine::Result<void> {
        if (row.relativePath.empty()) {
            value = KELVARA_TRY(row.Value());
            return {};
        }
        size_t slash = row.relativePath.find('/');
        std::string_view key = row.relativePath.substr(0, slash);
        // The rows of one child come together; the child is noted once, at its first row.
        if (!value.is_null() && key == lastKey)
            return {};
        lastKey = key;
        json& member = value[lastKey];
        if (slash == std::string_view::npos)
            member = KELVARA_TRY(row.Value());
        else
            member = true;
        return CountMember(meter, lastKey, member);
    }));
    return value;
}

// What one child of a scanned location takes in the list of children that a query orders:
// its entry, counted twice for the vector's growth by doubling, and its key's heap part.
size_t ListedChild(std::string_view key)
{
    return 2 * sizeof(QueryChild) + JsonMemoryEstimate::Member(key.size()) - JsonMemoryEstimate::Member(0);
}

Engine::Result<json> ReadQuery(TreeConnection& connection, const DatabasePath& path, const Query& query, bool indexed, ReadMeter& meter)
{
    if (indexed) {
        auto candidates = KELVARA_TRY(connection.IndexCandidates(path, query));
        if (candidates) {
            size_t listed = 0;
            for (const auto& child : *candidates)
                listed += ListedChild(child.key);
            KELVARA_TRY_VOID(meter.Add(listed));
            std::vector<std::string> keys;
            for (auto& child : QueryFilter::Apply(std::move(*candidates), query))
                keys.push_back(std::move(child.key));
            auto values = KELVARA_TRY(connection.ReadChildren(path, keys, &meter));
            json result = json::object();
            for (size_t i = 0; i < keys.size(); ++i)
                result[keys[i]] = std::move(values[i]);
            return result;
        }
    }
    // One pass over the location's rows collects each child's ordering value without building
    // the children themselves; only the children the query keeps are read in full.
    std::string orderChild = query.child.Encoded();
    std::vector<QueryChild> children;
    KELVARA_TRY_VOID(connection.Scan(path, [&](const TreeConnection::Row& row) -> Engine::Result<void> {
        std::string_view relativePath = row.relativePath;
        if (relativePath.empty())
            return {};
        size_t slash = relativePath.find('/');
        std::string_view key = relativePath.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : relativePath.substr(slash + 1);
        if (children.empty() || children.back().key != key) {
            KELVARA_TRY_VOID(meter.Add(ListedChild(key)));
            children.push_back({ std::string(key), json(), false });
        }
        QueryChild& child = children.back();
        if (query.order == QueryOrder::Value) {
            if (rest.empty())
                child.value = KELVARA_TRY(row.Value());
            else
                child.isObject = true;
        } else if (query.order == QueryOrder::Child) {
            if (rest == orderChild)
                child.value = KELVARA_TRY(row.Value());
            else if (rest.size() > orderChild.size() && rest.substr(0, orderChild.size()) == orderChild && rest[orderChild.size()] == '/')
                child.isObject = true;
        }
        return {};
    }));
    size_t total = children.size();
    auto selected = QueryFilter::Apply(std::move(children), query);

    json result = json::object();
    if (selected.size() * 4 > total) {
        json whole = KELVARA_TRY(connection.Read(path, &meter));
        for (auto& child : selected)
            result[child.key] = std::move(whole[child.key]);
        return result;
    }
    std::vector<std::string> keys;
    for (auto& child : selected)
        keys.push_back(std::move(child.key));
    auto values = KELVARA_TRY(connection.ReadChildren(path, keys, &meter));
    for (size_t i = 0; i < keys.size(); ++i)
        result[keys[i]] = std::move(values[i]);
    return result;
}

HttpResponse Refused()
{
    return Error(401, "Permission denied");
}

// 503 while the database cannot be reached, so that clients know to try again; 500 otherwise.
HttpResponse StorageFailure(const Engine::Error& error)
{
    if (TableStore::IsUnavailable(error)) {
        auto response = Error(503, "Service unavailable: " + error.message);
        response.headers.emplace_back("Retry-After", "1");
        return response;
    }
    return Error(500, "Internal error: " + error.message);
}

// A read whose answer does not fit in the memory held for requests: 503 while others hold it,
// 400 when it never could fit, as the hosted database answers a read that is too large.
HttpResponse MemoryRefusal(ReadMeter::Refusal refusal)
{
    if (refusal == ReadMeter::Refusal::TooLarge)
        return Error(400, "Data requested exceeds the maximum size that can be accessed with a single request.");
    auto response = Error(503, "Too many large requests at once; try again later.");
    response.headers.emplace_back("Retry-After", "1");
    return response;
}

// The body is compact whatever print format was asked for, and the tag is taken from that same
// text, so a client can retry with the new tag without another read.
HttpResponse Conflict(const json& current)
{
    std::string text = Dump(current);
    auto response = HttpResponse::Json(412, text);
    response.headers.emplace_back("ETag", ETag::Of(text));
    return response;
}

// The parameters that shape a read's answer, in one canonical text: the key of the answer in
// the read cache beside its location.
std::string ViewOf(const RequestOptions& options)
{
    // Silent needs no name of its own, because silent reads neither look in the cache nor fill it.
    // Each further parameter starts a new line, so a pretty shallow read is "pretty", a line
    // break, "shallow".
    std::string view = options.print == PrintFormat::Pretty ? "pretty" : "compact";
    if (options.shallow)
        view += "\nshallow";
    if (const auto& query = options.query) {
        view += "\norder " + std::to_string(int(query->order)) + " " + query->child.Encoded();
        // Dumping as JSON keeps values of different types apart, the number 1 from the string "1",
        // and escapes line breaks, so a string value cannot pass for another parameter's line.
        auto add = [&view](const char* name, const auto& value) {
            if (value)
                view += std::string("\n") + name + " " + nlohmann::json(*value).dump();
        };
        add("first", query->limitToFirst);
        add("last", query->limitToLast);
        add("start", query->startAt);
        add("end", query->endAt);
        add("equal", query->equalTo);
    }
    return view;
}

}

FirebaseHandler::FirebaseHandler(TableStore& store, ReadCache& cache, std::string authSecret, std::shared_ptr<const Rules::AccessRules> rules)
    : store(store)
    , cache(cache)
    , authSecret(std::move(authSecret))
    , rules(std::move(rules))
{
    if (this->rules) {
        for (const auto& index : this->rules->LiteralIndexes())
            indexed.emplace(index.location.Encoded(), index.child.Encoded());
    }
}

// Cuts at the first question mark: the path and the mark are kept as they are, and the rest goes
// through Redact.
std::string FirebaseHandler::LoggableTarget(std::string_view target)
{
    size_t question = target.find('?');
    if (question == std::string_view::npos)
        return std::string(target);
    return std::string(target.substr(0, question + 1)) + RequestOptions::Redact(target.substr(question + 1));
}

std::optional<HttpResponse> FirebaseHandler::SignIn(Call& call) const
{
    if (!call.options.auth)
        return std::nullopt;
    if (!authSecret.empty() && SameSecret(*call.options.auth, authSecret)) {
        call.owner = true;
        return std::nullopt;
    }
    // The reason a token fails stays here: the answer tells a client no more than that, and the
    // access log shows the target with its auth hidden.
    auto token = AuthToken::Verify(*call.options.auth, authSecret, call.asking.now / 1000);
    if (!token)
        return Error(401, "Could not parse auth token.");
    call.owner = token->admin;
    call.asking.auth = std::move(token->auth);
    return std::nullopt;
}

bool FirebaseHandler::Authorized(const Call& call) const
{
    // Without rules the owner's keys are the only guard of writes; with rules they let their
    // holder past them, and every other request is theirs to decide.
    return call.method == "GET" || authSecret.empty() || rules || call.owner;
}

std::variant<HttpResponse, FirebaseHandler::Call> FirebaseHandler::Prepare(const HttpRequest& request)
{
    // Every location takes the same methods, so any target gets the same answer.
    if (request.method == "OPTIONS") {
        HttpResponse response;
        response.status = 204;
        response.headers.emplace_back("Allow", ALLOWED_METHODS);
        return response;
    }
    std::string_view rawPath = request.path;
    if (rawPath.size() < JSON_SUFFIX.size() || rawPath.substr(rawPath.size() - JSON_SUFFIX.size()) != JSON_SUFFIX)
        return Error(404, "Not found. Locations are addressed by paths that end in .json.");
    rawPath.remove_suffix(JSON_SUFFIX.size());

    auto options = RequestOptions::Parse(request.query);
    if (!options)
        return Error(400, options.GetError().message);

    // HEAD is answered as GET; the HTTP server sends the head of that answer without its body.
    std::string method = request.method == "HEAD" ? std::string("GET") : request.method;
    if (method == "POST") {
        const std::string* header = request.Header("x-http-method-override");
        std::optional<std::string> override = header ? std::optional(*header) : options->methodOverride;
        if (override) {
            method = Upper(*override);
            if (method != "PUT" && method != "PATCH" && method != "DELETE")
                return Error(400, "X-HTTP-Method-Override must be PUT, PATCH or DELETE.");
        }
    }
    if (method != "GET" && method != "PUT" && method != "PATCH" && method != "POST" && method != "DELETE") {
        auto response = Error(405, "Method " + method + " is not supported.");
        response.headers.emplace_back("Allow", ALLOWED_METHODS);
        return response;
    }

    auto path = DatabasePath::FromUrlPath(rawPath);
    if (!path)
        return Error(400, path.GetError().message);
    Call call { request, method, std::move(path.Value()), std::move(options.Value()) };
    call.asking = Rules::RuleRequest::Anonymous();
    if (rules && call.options.query)
        call.asking.query = Rules::RuleRequest::QueryVariable(call.options.query);
    if (auto refused = SignIn(call))
        return std::move(*refused);

    if (!Authorized(call))
        return Error(401, "Permission denied");
    // Web pages the user visits may send simple cross-origin POSTs to a loopback server; a
    // write that a browser marks as coming from another origin is refused.
    const std::string* origin = request.Header("origin");
    const std::string* host = request.Header("host");
    if (method != "GET" && origin && (!host || OriginHost(*origin) != *host))
        return Error(403, "Cross-origin writes are not accepted.");
    if (call.options.query && method != "GET")
        return Error(400, "Queries can only be used with GET requests.");
    if (request.Header("if-match") && method != "PUT" && method != "DELETE")
        return Error(400, "if-match can only be used with PUT and DELETE requests.");

    // The secret and admin tokens are the table owner's keys, above the rules, as a hosted
    // database's secret is.
    call.ruled = rules && !call.owner;
    if (call.ruled && method == "GET") {
        auto decision = rules->ReadWithoutData(call.path, call.asking);
        if (decision == Rules::AccessRules::Decision::Denied)
            return Refused();
        call.readNeedsData = decision == Rules::AccessRules::Decision::NeedsData;
        if (call.options.query) {
            if (auto refusal = rules->QueryRefusal(call.path, *call.options.query))
                return Error(400, *refusal);
        }
    }
    return call;
}

std::optional<HttpResponse> FirebaseHandler::AnswerAtOnce(const HttpRequest& request)
{
    auto prepared = Prepare(request);
    if (auto* refused = std::get_if<HttpResponse>(&prepared))
        return std::move(*refused);
    const Call& call = std::get<Call>(prepared);
    if (call.method != "GET")
        return WriteAtOnce(call);
    // Another server's write may not be known here yet; Get() catches up before it looks.
    if (store.SharedWithOtherServers())
        return std::nullopt;
    return Kept(call);
}

std::optional<HttpResponse> FirebaseHandler::Kept(const Call& call)
{
    if (call.method != "GET" || call.options.print == PrintFormat::Silent || call.readNeedsData)
        return std::nullopt;
    auto kept = cache.Find(call.path.Encoded(), ViewOf(call.options));
    if (!kept)
        return std::nullopt;
    std::optional<std::string> etag;
    if (WantsETag(call.request)) {
        if (kept->etag.empty())
            return std::nullopt;
        etag = kept->etag;
    }
    return AnswerText(*kept->body, call.options, std::move(etag));
}

void FirebaseHandler::Handle(const HttpRequest& request, const HttpResponder& respond)
{
    auto prepared = Prepare(request);
    if (auto* refused = std::get_if<HttpResponse>(&prepared))
        return respond(std::move(*refused));
    const Call& call = std::get<Call>(prepared);
    if (call.method == "GET")
        return respond(Get(call, respond));
    if (call.method != "DELETE") {
        if (auto refused = HoldWrite(call, respond))
            return respond(std::move(*refused));
    }
    auto write = PrepareWrite(call);
    if (auto* refused = std::get_if<HttpResponse>(&write))
        return respond(std::move(*refused));
    Commit(call, std::move(std::get<Write>(write)), respond);
}

std::optional<HttpResponse> FirebaseHandler::HoldWrite(const Call& call, const HttpResponder& respond)
{
    if (!memory)
        return std::nullopt;
    // The parsed body, its stored form and the rendered answer live until the commit, with the
    // answer's text beside them. A small body is not worth a pass of its own: no JSON text
    // makes more than SMALL_BODY_BYTES_PER_BYTE of tree from one of its bytes.
    const std::string& body = call.request.body;
    size_t tree = body.size() <= SMALL_BODY ? body.size() * SMALL_BODY_BYTES_PER_BYTE : JsonMemoryEstimate::Of(body);
    size_t bytes = WRITE_TREE_COPIES * tree + body.size();
    if (bytes > memory->Limit())
        return Error(413, "The request's data takes more memory than the server holds for requests.");
    if (!memory->TryReserve(bytes))
        return Error(503, "Too many large requests at once; try again later.");
    respond.Keep(std::make_shared<MemoryReservation>(memory, bytes));
    return std::nullopt;
}

HttpResponse FirebaseHandler::Get(const Call& call, const HttpResponder& respond)
{
    if (store.SharedWithOtherServers() && store.CatchUp()) {
        if (auto kept = Kept(call))
            return std::move(*kept);
    }
    // Announced before the read begins, so that a write which starts meanwhile keeps this
    // answer out of the cache.
    bool keep = call.options.print != PrintFormat::Silent;
    std::string location = call.path.Encoded();
    uint64_t ticket = keep ? cache.BeginFill(location) : 0;
    json value;
    bool refused = false;
    ReadMeter meter(memory);
    auto result = store.Read([&](TreeConnection& connection) -> Engine::Result<void> {
        if (call.readNeedsData) {
            Rules::RuleCache current([&connection](const DatabasePath& path) { return connection.Read(path); });
            refused = !rules->CanRead(call.path, current, call.asking);
            if (refused)
                return {};
        }
        if (call.options.shallow)
            value = KELVARA_TRY(ReadShallow(connection, call.path, meter));
        else if (call.options.query)
            value = KELVARA_TRY(ReadQuery(connection, call.path, *call.options.query,
                indexed.count({ call.path.Encoded(), call.options.query->child.Encoded() }) > 0, meter));
        else
            value = KELVARA_TRY(connection.Read(call.path, &meter));
        return {};
    });
    if (!result || refused) {
        cache.CancelFill(ticket);
        if (meter.Refused() != ReadMeter::Refusal::None)
            return MemoryRefusal(meter.Refused());
        return refused ? Refused() : StorageFailure(result.GetError());
    }
    json rendered = TreeValue::Render(std::move(value));
    std::string text = Render(rendered, call.options);
    // The text was counted as the tree was built, also for print=silent, which renders none:
    // what is counted stays on the safe side.
    if (!meter.Finish(text.size())) {
        cache.CancelFill(ticket);
        return MemoryRefusal(meter.Refused());
    }
    if (auto reservation = meter.Take())
        respond.Keep(std::move(reservation));
    std::optional<std::string> etag;
    if (WantsETag(call.request))
        etag = ETag::Of(call.options.print == PrintFormat::Compact ? text : Dump(rendered));
    if (ticket != 0)
        cache.EndFill(ticket, ViewOf(call.options), text, etag.value_or(std::string()));
    return AnswerText(std::move(text), call.options, std::move(etag));
}

// What the work of a write found besides the store's own outcome.
struct FirebaseHandler::WriteOutcome {
    // The current value when the location holds another version than the one named.
    std::optional<json> conflicting;
    bool refused = false;
};

TableStore::Work FirebaseHandler::WriteWork(const Call& call, std::vector<Rules::RuleUpdate> updates, std::shared_ptr<WriteOutcome> outcome) const
{
    const std::string* header = call.request.Header("if-match");
    std::optional<std::string> ifMatch = header ? std::optional(*header) : std::nullopt;
    std::shared_ptr<const Rules::AccessRules> ruling = call.ruled ? rules : nullptr;
    // The precondition and the rules are checked inside the write's own transaction, so that
    // what they see is what the write replaces. A stale if-match is answered 412 before the
    // rules look, so that a conditional create of a taken key learns that it was taken.
    return [path = call.path, ifMatch, ruling, asking = call.asking, outcome, updates = std::move(updates)](TreeConnection& connection) -> Engine::Result<void> {
        if (ifMatch) {
            json current = TreeValue::Render(KELVARA_TRY(connection.Read(path)));
            if (!ETag::Matches(*ifMatch, ETag::Of(Dump(current)))) {
                outcome->conflicting = std::move(current);
                return {};
            }
        }
        if (ruling) {
            Rules::RuleCache current([&connection](const DatabasePath& at) { return connection.Read(at); });
            if (!ruling->CanWrite(updates, current, asking)) {
                outcome->refused = true;
                return {};
            }
        }
        for (const auto& update : updates)
            KELVARA_TRY_VOID(connection.Replace(update.path, update.stored));
        return {};
    };
}

HttpResponse FirebaseHandler::Finish(const Engine::Result<void>& result, const WriteOutcome& outcome, const HttpResponse& success)
{
    if (!result)
        return StorageFailure(result.GetError());
    if (outcome.conflicting)
        return Conflict(*outcome.conflicting);
    if (outcome.refused)
        return Refused();
    return success;
}

void FirebaseHandler::Commit(const Call& call, Write write, const HttpResponder& respond)
{
    auto outcome = std::make_shared<WriteOutcome>();
    auto work = WriteWork(call, std::move(write.updates), outcome);
    store.Submit(std::move(write.location), std::move(work), [respond, outcome, success = std::move(write.success)](Engine::Result<void> result) {
        respond(Finish(result, *outcome, success));
    });
}

std::optional<HttpResponse> FirebaseHandler::WriteAtOnce(const Call& call)
{
    // Asked before the body is parsed, so that a write that goes to a worker is parsed once.
    if (call.request.body.size() > AT_ONCE_BODY_BYTES || !store.MayWriteNow())
        return std::nullopt;
    auto prepared = PrepareWrite(call);
    if (auto* refused = std::get_if<HttpResponse>(&prepared))
        return std::move(*refused);
    Write& write = std::get<Write>(prepared);
    auto outcome = std::make_shared<WriteOutcome>();
    auto result = store.WriteNow(write.location, WriteWork(call, std::move(write.updates), outcome));
    if (!result)
        return std::nullopt;
    return Finish(*result, *outcome, write.success);
}

std::variant<HttpResponse, FirebaseHandler::Write> FirebaseHandler::PrepareWrite(const Call& call)
{
    if (call.method == "PUT")
        return Put(call);
    if (call.method == "PATCH")
        return Patch(call);
    if (call.method == "POST")
        return Post(call);
    return Delete(call);
}

std::variant<HttpResponse, FirebaseHandler::Write> FirebaseHandler::Put(const Call& call)
{
    auto parsed = ParseBody(call.request.body, call.path.Depth());
    if (!parsed)
        return Error(400, parsed.GetError().message);
    auto stored = StoredValue(*parsed, call.path);
    if (!stored)
        return Error(400, stored.GetError().message);

    // The answer is the value as it will be read back; made now, so that the committing
    // thread only has to send it.
    json rendered = TreeValue::Render(stored.Value());
    std::optional<std::string> etag;
    if (call.request.Header("if-match") || WantsETag(call.request))
        etag = ETag::Of(Dump(rendered));
    Write write { call.path, {}, Answer(rendered, call.options, etag) };
    write.updates.push_back({ call.path, std::move(stored.Value()) });
    return write;
}

std::variant<HttpResponse, FirebaseHandler::Write> FirebaseHandler::Patch(const Call& call)
{
    auto parsed = ParseBody(call.request.body, call.path.Depth());
    if (!parsed)
        return Error(400, parsed.GetError().message);
    if (!parsed->is_object())
        return Error(400, "Invalid data; couldn't parse JSON object.");

    std::vector<Rules::RuleUpdate> updates;
    for (const auto& [key, value] : parsed->items()) {
        auto relative = DatabasePath::FromRelative(key);
        if (!relative || relative->IsRoot())
            return Error(400, "Invalid data; " + (relative ? std::string("an update path is empty") : relative.GetError().message));
        DatabasePath path = call.path.Append(*relative);
        if (path.Depth() > DatabasePath::MAX_DEPTH)
            return Error(400, "Invalid data; data is nested more than 32 levels deep.");
        auto stored = StoredValue(value, path);
        if (!stored)
            return Error(400, stored.GetError().message);
        updates.push_back({ std::move(path), std::move(stored.Value()) });
    }
    std::sort(updates.begin(), updates.end(), [](const Rules::RuleUpdate& left, const Rules::RuleUpdate& right) { return left.path < right.path; });
    for (size_t i = 1; i < updates.size(); ++i) {
        if (updates[i - 1].path.Contains(updates[i].path))
            return Error(400, "Invalid data; the update paths " + updates[i - 1].path.ToString() + " and " + updates[i].path.ToString() + " overlap.");
    }
    // Every update path lies below the patched location, so that location covers them all.
    return Write { call.path, std::move(updates), Answer(*parsed, call.options) };
}

std::variant<HttpResponse, FirebaseHandler::Write> FirebaseHandler::Post(const Call& call)
{
    auto parsed = ParseBody(call.request.body, call.path.Depth() + 1);
    if (!parsed)
        return Error(400, parsed.GetError().message);
    std::string key = pushIds.Next();
    DatabasePath path = call.path.Child(key);
    auto stored = StoredValue(*parsed, path);
    if (!stored)
        return Error(400, stored.GetError().message);
    Write write { path, {}, Answer(json { { "name", key } }, call.options) };
    write.updates.push_back({ std::move(path), std::move(stored.Value()) });
    return write;
}

std::variant<HttpResponse, FirebaseHandler::Write> FirebaseHandler::Delete(const Call& call)
{
    std::optional<std::string> etag;
    if (call.request.Header("if-match") || WantsETag(call.request))
        etag = ETag::Of("null");
    Write write { call.path, {}, Answer(json(), call.options, etag) };
    write.updates.push_back({ call.path, json() });
    return write;
}

}
