#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// Header lines in the order they were sent or received, names as written.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A complete HTTP answer, whatever its status: a 404, 412 or 500 is a response too.
struct HttpResponse {
    long status = 0;
    // The body as received, not interpreted: parsing it (JSON or anything else) is the caller's job.
    std::string body;
    HttpHeaders headers;

    // The value of the first header named `name` (ASCII letters compared without case), if any.
    std::optional<std::string> Header(std::string_view name) const;
    bool IsSuccess() const { return status >= 200 && status < 300; }
};

enum class HttpErrorKind {
    // No complete answer: connection refused or lost, name not resolved, TLS refused, bad URL.
    Transport,
    // The connect or the total time-out passed.
    TimedOut,
    // The body grew past the client's response size limit.
    TooLarge,
};

// Why a request ended without a response. The message names the method and the URL without
// its query (a query may carry credentials), then the cause.
struct HttpError {
    HttpErrorKind kind = HttpErrorKind::Transport;
    std::string message;
};

struct HttpSettings {
    std::chrono::milliseconds connectTimeout { 10000 };
    // The whole request, from start to the last byte of the body.
    std::chrono::milliseconds totalTimeout { 30000 };
    // A longer body aborts the transfer and fails it with HttpErrorKind::TooLarge.
    std::size_t maxResponseBytes = 8 * 1024 * 1024;
};

// The pending result of one request. Attach the callbacks right after starting it: they run on
// the frame thread from a later HttpClient::Poll, never inside the call that started the request.
// Exactly one of them runs, unless the request is cancelled, in which case none does.
class HttpPromise {
public:
    using Success = std::function<void(const HttpResponse&)>;
    using Failure = std::function<void(const HttpError&)>;

    // Receives every complete response, including HTTP error statuses (check `status`).
    HttpPromise& Then(Success onSuccess);
    // Receives transport errors, time-outs and bodies over the size limit.
    HttpPromise& Catch(Failure onFailure);

    struct Callbacks {
        Success onSuccess;
        Failure onFailure;
    };

private:
    friend class HttpClient;
    explicit HttpPromise(std::shared_ptr<Callbacks> callbacks)
        : callbacks(std::move(callbacks)) { }

    std::shared_ptr<Callbacks> callbacks;
};

// An asynchronous HTTP client on libcurl's multi interface. All transfers run on one background
// thread owned by the client (started with the first request), so TLS handshakes, name lookups
// and slow peers never cost the frame anything; the frame thread only collects finished results
// in Poll(), which takes a lock and moves them out. Redirects are not followed (a 3xx is
// delivered as a response), only http and https are allowed, and HTTPS checks the peer's
// certificate and host name.
//
// Design of the outcome: any complete response goes to Then, whatever its status, so a caller
// can read a 412's body and ETag; Catch receives only requests that produced no response.
//
// Every method is for the frame thread, except WaitForCompletion, which blocks and is meant for
// the automation runner and tests, between frames.
//
//     HttpClient::Shared().Get(url, { { "X-Firebase-ETag", "true" } })
//         .Then([](const HttpResponse& response) { auto etag = response.Header("ETag"); })
//         .Catch([](const HttpError& error) { Log::Error(error.message); });
class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});
    // Cancels every pending request (no callback runs) and joins the background thread.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process-wide client that the frame loop polls. It shuts down at process exit, before
    // libcurl's own libraries clean up.
    static HttpClient& Shared();

    // Applies to requests started from now on.
    void SetSettings(HttpSettings settings);
    const HttpSettings& Settings() const;

    HttpPromise Get(std::string url, HttpHeaders headers = {});
    // The same GET, sent only once `delay` has passed (a back-off before a retry). The request is
    // pending from now on, so PendingCount and wait-network count it while it waits.
    HttpPromise Get(std::string url, HttpHeaders headers, std::chrono::milliseconds delay);
    // Sends `jsonText` as the body, as is, with "Content-Type: application/json" (unless
    // `headers` name another content type).
    HttpPromise Put(std::string url, std::string jsonText, HttpHeaders headers = {});

    // Delivers the results that have arrived: each callback runs once, in finishing order.
    // Never waits for the network. A request started during frame N (before or after that
    // frame's Poll) is delivered at the earliest by the Poll of frame N + 1. The frame loop
    // calls it once per frame.
    void Poll();

    // Requests started whose callbacks have not run yet (in flight or waiting for a Poll).
    int PendingCount() const;
    // "GET http://host/path" (query left out) for each pending request, oldest first.
    std::vector<std::string> PendingRequests() const;

    // Drops every pending request: transfers in flight are aborted and no callback runs.
    void CancelAll();
    // CancelAll, then stops the background thread and releases libcurl. A later request starts
    // the thread again.
    void Shutdown();

    // Blocks the caller until a finished request waits for Poll or `timeout` passes; true when
    // one does. For the automation runner and tests; never call it from inside a frame.
    bool WaitForCompletion(std::chrono::milliseconds timeout);

private:
    struct Impl;
    HttpPromise Start(std::string method, std::string url, std::string body, HttpHeaders headers, std::chrono::milliseconds delay = {});

    std::unique_ptr<Impl> impl;
};

}
