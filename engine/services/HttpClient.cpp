/*
 * Runs HTTP transfers on one background thread with libcurl's multi interface and delivers their
 * results on the frame thread. Starting a request registers a pending entry, queues a job and
 * wakes the worker, which drives the transfer and queues its outcome; Poll then collects outcomes
 * and runs the callbacks. The queues between the threads are guarded by a mutex, while the pending
 * entries belong to the frame thread alone. Ids only rise, so a single number can cancel every
 * request started so far. The worker starts with the first request and must be joined before its
 * libcurl handles are torn down.
 */
#include "engine/services/HttpClient.h"

#include "engine/core/Log.h"
#include "engine/core/ThreadName.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <map>
#include <mutex>
#include <thread>
#include <variant>

namespace Engine {

namespace {

// libcurl's global state is set up when the first client starts its thread and torn down when
// the last one stops; curl_global_init is not safe to call from two threads at once.
std::mutex curlGlobalMutex;
// Number of clients with a running worker, guarded by curlGlobalMutex.
int curlUsers = 0;

void AcquireCurl()
{
    std::lock_guard lock(curlGlobalMutex);
    // Only the step from 0 to 1 initialises libcurl. The lock is held through the call, so a
    // second client waits until the setup is complete.
    if (curlUsers++ == 0)
        curl_global_init(CURL_GLOBAL_DEFAULT);
}

void ReleaseCurl()
{
    std::lock_guard lock(curlGlobalMutex);
    if (--curlUsers == 0)
        curl_global_cleanup();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // HTTP header names are ASCII and compare without case, so only A to Z are folded and the C
    // locale plays no part.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The sizes are compared first, because this form of std::equal would read past the end of a
    // shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool HasHeader(const HttpHeaders& headers, std::string_view name)
{
    return std::any_of(headers.begin(), headers.end(), [&](auto& header) { return EqualsIgnoringCase(header.first, name); });
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // The end also loses CR and LF, since libcurl passes header lines with their line ending.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// The URL as it may appear in messages and logs: without user info, query and fragment, which
// may carry credentials.
std::string Describe(std::string_view method, std::string_view url)
{
    // Query and fragment go first, so an "@" inside them is not mistaken for the end of user info.
    auto end = url.find_first_of("?#");
    url = url.substr(0, end);
    std::string shown(url);
    auto scheme = shown.find("://");
    if (scheme != std::string::npos) {
        auto hostStart = scheme + 3;
        auto at = shown.find('@', hostStart);
        if (at != std::string::npos && at < shown.find('/', hostStart))
            shown.erase(hostStart, at + 1 - hostStart);
    }
    return std::string(method) + " " + shown;
}

// What the frame thread hands to the transfer thread.
struct Job {
    // Matches the key in the frame thread's pending map and gives the order in which requests were
    // started.
    std::uint64_t id = 0;
    std::string method;
    std::string url;
    std::string body;
    HttpHeaders headers;
    // A copy taken when the request starts, so a later SetSettings does not change a request under
    // way.
    HttpSettings settings;
    std::string description;
    // Not sent before this moment.
    std::chrono::steady_clock::time_point notBefore {};
};

// The outcome of one job on its way back. Its id may no longer be pending when it arrives, in
// which case Poll drops it.
struct Finished {
    std::uint64_t id = 0;
    std::variant<HttpResponse, HttpError> outcome;
};

// One transfer on the transfer thread. libcurl keeps pointers into `job` (URL, body) and the
// header list until the easy handle is cleaned up, so they live together.
struct Transfer {
    // The easy handle holds the addresses of this object and its members, so a Transfer must not
    // move once configured; Work keeps each in a unique_ptr.
    Job job;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HttpResponse response;
    std::size_t headerBytes = 0;
    // Set by the callbacks when they abort, so that TransferError can tell a size limit from other
    // write errors.
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer()
    {
        // The handle goes before the header list it refers to. It must already be out of the multi
        // handle. Freeing a null list does nothing.
        if (easy)
            curl_easy_cleanup(easy);
        curl_slist_free_all(headerList);
    }
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // Checked before appending, so the stored body stays within the limit even when the server
    // announced no length.
    if (transfer.response.body.size() + bytes > transfer.job.settings.maxResponseBytes) {
        // Returning less than was given aborts the transfer with CURLE_WRITE_ERROR.
        transfer.tooLarge = true;
        return 0;
    }
    transfer.response.body.append(data, bytes);
    return bytes;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t bytes = size * count;
    // Adds up over all header lines, including those of interim responses, and is not reset by a
    // new status line. The limit is the body's, but the two are counted apart.
    transfer.headerBytes += bytes;
    if (transfer.headerBytes > transfer.job.settings.maxResponseBytes) {
        transfer.tooLarge = true;
        return 0;
    }
    std::string_view line = TrimSpaces(std::string_view(data, bytes));
    // Each status line starts a new response (after a "100 Continue"); only the last one counts.
    if (line.starts_with("HTTP/")) {
        transfer.response.headers.clear();
        return bytes;
    }
    // The blank line that ends the headers has no colon. Returning the full count skips such a
    // line without aborting the transfer.
    auto colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return bytes;
    // Repeated names stay as separate entries in the order received. Only the first colon splits,
    // so a value may contain more of them.
    transfer.response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(TrimSpaces(line.substr(colon + 1))));
    return bytes;
}

HttpError TransferError(const Transfer& transfer, CURLcode code)
{
    std::string prefix = transfer.job.description + ": ";
    // Tested before the code, because an abort from our own callbacks reaches us as a plain write
    // error. CURLE_FILESIZE_EXCEEDED is libcurl's own refusal of an announced length.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return { HttpErrorKind::TooLarge, prefix + "response larger than the limit of " + std::to_string(transfer.job.settings.maxResponseBytes) + " bytes" };
    // libcurl does not fill the error buffer for every failure; the general text for the code
    // stands in then.
    std::string detail = transfer.errorText[0] ? transfer.errorText : curl_easy_strerror(code);
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return { HttpErrorKind::TimedOut, prefix + "timed out (" + detail + ")" };
    case CURLE_COULDNT_CONNECT:
        return { HttpErrorKind::Transport, prefix + "cannot connect (" + detail + ")" };
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return { HttpErrorKind::Transport, prefix + "cannot resolve the host name (" + detail + ")" };
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return { HttpErrorKind::Transport, prefix + "connection lost (" + detail + ")" };
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
        return { HttpErrorKind::Transport, prefix + "secure connection refused (" + detail + ")" };
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return { HttpErrorKind::Transport, prefix + "bad URL (" + detail + ")" };
    default:
        return { HttpErrorKind::Transport, prefix + detail + " (curl error " + std::to_string(int(code)) + ")" };
    }
}

// Header names and values go on the wire as given, so a line break in one could smuggle in
// other headers.
bool IsSafeHeader(const std::pair<std::string, std::string>& header)
{
    auto unsafe = [](char c) { return c == '\r' || c == '\n' || c == '\0'; };
    // A name must be non-empty and free of colons, spaces and tabs, which would change where the
    // name ends. A value may contain them. A NUL is refused in both, since the line is passed on
    // as a C string and would be cut there.
    return !header.first.empty() && header.first.find_first_of(": \t") == std::string::npos
        && std::none_of(header.first.begin(), header.first.end(), unsafe) && std::none_of(header.second.begin(), header.second.end(), unsafe);
}

// Sets up the easy handle for `transfer`; an error leaves the transfer unusable.
std::optional<HttpError> Configure(Transfer& transfer)
{
    const Job& job = transfer.job;
    // Headers are checked before a handle exists, so a bad one costs no setup.
    for (auto& header : job.headers) {
        if (!IsSafeHeader(header))
            return HttpError { HttpErrorKind::Transport, job.description + ": bad request header '" + header.first + "'" };
    }
    transfer.easy = curl_easy_init();
    if (!transfer.easy)
        return HttpError { HttpErrorKind::Transport, job.description + ": cannot create a transfer" };
    CURL* easy = transfer.easy;
    // Lets Work get from a finished easy handle back to its Transfer.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    // Keeps libcurl from using signals for time-outs, which would affect the whole process and not
    // just this thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Any other scheme, such as "file:", fails with CURLE_UNSUPPORTED_PROTOCOL and is reported as
    // a bad URL.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect is not followed: the caller receives the 3xx status and its Location header as an
    // ordinary response.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host; VERIFYPEER alone checks only the
    // chain.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // To libcurl 0 means its default connect time-out, and for the total below no limit at all, so
    // both are raised to at least 1 ms.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max<long long>(job.settings.connectTimeout.count(), 1)));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(std::max<long long>(job.settings.totalTimeout.count(), 1)));
    // Refuses a body whose announced length is over the limit before any of it arrives.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(job.settings.maxResponseBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    if (job.method == "PUT") {
        // POSTFIELDS turns the request into a POST with a body; this replaces the method word. GET
        // is libcurl's default and needs no options.
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "PUT");
        // libcurl does not copy this body, so job.body must stay unchanged until the handle is
        // cleaned up. The explicit size lets it contain NUL bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, job.body.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(job.body.size()));
    }

    // curl_slist_append copies the text, so the temporary strings built below may go at once.
    auto append = [&](const std::string& line) { transfer.headerList = curl_slist_append(transfer.headerList, line.c_str()); };
    for (auto& [name, value] : job.headers)
        append(value.empty() ? name + ";" : name + ": " + value); // "Name;" is libcurl's way to send an empty value
    if (job.method == "PUT" && !HasHeader(job.headers, "Content-Type"))
        append("Content-Type: application/json");
    // Without this libcurl asks larger PUTs to wait for "100 Continue", which some servers never send.
    if (!HasHeader(job.headers, "Expect"))
        append("Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    return std::nullopt;
}

}

std::optional<std::string> HttpResponse::Header(std::string_view name) const
{
    // The first match wins when a header is repeated.
    for (auto& [headerName, value] : headers) {
        if (EqualsIgnoringCase(headerName, name))
            return value;
    }
    return std::nullopt;
}

HttpPromise& HttpPromise::Then(Success onSuccess)
{
    // The callbacks object is shared with the client's pending entry, so handlers set here are
    // found at delivery even if the promise itself is gone by then. A second call replaces the
    // first handler.
    callbacks->onSuccess = std::move(onSuccess);
    return *this;
}

HttpPromise& HttpPromise::Catch(Failure onFailure)
{
    callbacks->onFailure = std::move(onFailure);
    return *this;
}

struct HttpClient::Impl {
    struct Pending {
        // The value of `polls` when the request started; Poll uses it to hold results back.
        long long startPoll = 0;
        std::string description;
        std::shared_ptr<HttpPromise::Callbacks> callbacks;
    };

    HttpSettings settings;
    // Set only on the shared client, whose worker is stopped by an exit handler.
    bool shutdownAtExit = false;

    // Frame thread only.
    std::map<std::uint64_t, Pending> pending;
    // Results taken from the transfer thread that wait for a later frame.
    std::vector<Finished> arrived;
    // The first request gets id 1, so cancelThrough at 0 cancels nothing.
    std::uint64_t lastId = 0;
    long long polls = 0;
    // True while Poll runs callbacks, to refuse a nested Poll.
    bool polling = false;

    // Shared with the transfer thread, under `mutex`.
    std::mutex mutex;
    std::condition_variable finishedSignal;
    std::vector<Job> incoming;
    std::vector<Finished> finished;
    // Requests with an id up to this one are cancelled. It only grows, as it is always set from
    // lastId.
    std::uint64_t cancelThrough = 0;
    bool stopping = false;

    // Created before the worker starts and destroyed after it is joined. Meanwhile the frame
    // thread only calls curl_multi_wakeup on it, which libcurl allows from another thread.
    CURLM* multi = nullptr;
    std::thread worker;

    void EnsureWorker();
    void StopWorker();
    void Work();
};

namespace {

void ShutdownSharedAtExit() { HttpClient::Shared().Shutdown(); }

}

void HttpClient::Impl::EnsureWorker()
{
    // A joinable thread doubles as the running flag. After StopWorker it is no longer joinable, so
    // the next request starts a fresh worker.
    if (worker.joinable())
        return;
    AcquireCurl();
    multi = curl_multi_init();
    // Registered after libcurl's libraries set up their own exit handlers, so this runs first.
    static bool exitHookRegistered = false;
    // A client can stop and start again, but the exit handler must be registered only once.
    if (shutdownAtExit && !exitHookRegistered) {
        exitHookRegistered = true;
        std::atexit(ShutdownSharedAtExit);
    }
    worker = std::thread([this] {
        SetThreadName("http-client");
        Work();
    });
}

void HttpClient::Impl::StopWorker()
{
    if (!worker.joinable())
        return;
    {
        std::lock_guard lock(mutex);
        // The order matters: raise the flag, wake the worker, join it, then free the multi handle
        // it was using, and release libcurl's global state last.
        stopping = true;
    }
    // Without the wake-up the worker could sleep up to a second before it sees the flag.
    curl_multi_wakeup(multi);
    worker.join();
    curl_multi_cleanup(multi);
    multi = nullptr;
    {
        std::lock_guard lock(mutex);
        // Reset after the join, so that a worker started later does not quit at once. Jobs and
        // results left over are dropped.
        stopping = false;
        incoming.clear();
        finished.clear();
    }
    ReleaseCurl();
}

void HttpClient::Impl::Work()
{
    // Sorted by id, which lets cancellation stop at the first newer transfer.
    std::map<std::uint64_t, std::unique_ptr<Transfer>> transfers;
    // Jobs whose moment has not come yet.
    std::vector<Job> waiting;
    std::uint64_t cancelled = 0;
    while (true) {
        std::vector<Job> jobs;
        std::uint64_t cancelNow = 0;
        {
            std::lock_guard lock(mutex);
            if (stopping)
                break;
            // Swapping keeps the lock short; libcurl is only called after it is released.
            jobs.swap(incoming);
            cancelNow = cancelThrough;
        }
        auto now = std::chrono::steady_clock::now();
        for (auto& job : waiting)
            jobs.push_back(std::move(job));
        waiting.clear();
        // Waiting jobs were put back among the new ones, so each round sorts them all again: due
        // jobs stay in `jobs`, the rest return to `waiting`.
        auto early = std::stable_partition(jobs.begin(), jobs.end(), [now](const Job& job) { return job.notBefore <= now; });
        std::move(early, jobs.end(), std::back_inserter(waiting));
        jobs.erase(early, jobs.end());
        std::erase_if(waiting, [cancelNow](const Job& job) { return job.id <= cancelNow; });
        if (cancelNow > cancelled) {
            // With cancelNow at 5 and transfers 3, 5 and 8 running, this drops 3 and 5 and stops
            // at 8.
            for (auto it = transfers.begin(); it != transfers.end() && it->first <= cancelNow;) {
                // A handle must leave the multi handle before the Transfer's destructor cleans it
                // up.
                curl_multi_remove_handle(multi, it->second->easy);
                it = transfers.erase(it);
            }
            cancelled = cancelNow;
        }

        std::vector<Finished> done;
        for (auto& job : jobs) {
            // Catches a delayed job that was cancelled just as its moment came; the erase above
            // covers only those still waiting.
            if (job.id <= cancelled)
                continue;
            auto transfer = std::make_unique<Transfer>();
            transfer->job = std::move(job);
            // A setup failure travels the same way as a network failure, so the caller learns of
            // it through Catch in a later Poll.
            if (auto error = Configure(*transfer)) {
                done.push_back({ transfer->job.id, std::move(*error) });
                continue;
            }
            if (CURLMcode code = curl_multi_add_handle(multi, transfer->easy); code != CURLM_OK) {
                done.push_back({ transfer->job.id, HttpError { HttpErrorKind::Transport, transfer->job.description + ": " + curl_multi_strerror(code) } });
                continue;
            }
            // Copied first, because the arguments of emplace may be evaluated in any order and the
            // move may empty `transfer`.
            std::uint64_t id = transfer->job.id;
            transfers.emplace(id, std::move(transfer));
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        // Several transfers can finish in one round, so the messages are read until none is left.
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
            // CURLE_OK means that a response came through, whatever its status: a 404 goes to the
            // success handler with status 404.
            if (message->data.result == CURLE_OK) {
                long status = 0;
                curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
                transfer->response.status = status;
                done.push_back({ transfer->job.id, std::move(transfer->response) });
            } else {
                done.push_back({ transfer->job.id, TransferError(*transfer, message->data.result) });
            }
            // The message is no longer valid after this call, so its result is read above. Erasing
            // the entry then destroys the Transfer with its handle.
            curl_multi_remove_handle(multi, transfer->easy);
            transfers.erase(transfer->job.id);
        }
        if (!done.empty()) {
            {
                std::lock_guard lock(mutex);
                for (auto& item : done)
                    finished.push_back(std::move(item));
            }
            finishedSignal.notify_all();
        }
        // Sleeps until a socket is ready, a libcurl timer is due, a waiting job's moment comes or
        // the frame thread wakes us.
        auto sleep = std::chrono::milliseconds(1000);
        // Rounding up avoids a busy loop: with 0.4 ms to go, rounding down would give a sleep of 0
        // again and again until the job is due.
        for (auto& job : waiting)
            sleep = std::min(sleep, std::chrono::ceil<std::chrono::milliseconds>(job.notBefore - now));
        curl_multi_poll(multi, nullptr, 0, int(std::max<long long>(sleep.count(), 0)), nullptr);
    }
    // Transfers cut short by the stop are detached here and destroyed when the map goes out of
    // scope, before StopWorker frees the multi handle.
    for (auto& [id, transfer] : transfers)
        curl_multi_remove_handle(multi, transfer->easy);
}

HttpClient::HttpClient(HttpSettings settings)
    : impl(std::make_unique<Impl>())
{
    impl->settings = settings;
}

HttpClient::~HttpClient() { Shutdown(); }

HttpClient& HttpClient::Shared()
{
    // Never destroyed: it is shut down by an exit handler instead, whose place in the exit order
    // is known (see EnsureWorker), where a static's destructor could run after libcurl's cleanup.
    static HttpClient* shared = [] {
        auto* client = new HttpClient();
        client->impl->shutdownAtExit = true;
        return client;
    }();
    return *shared;
}

// Affects requests started afterwards, as each job carries its own copy.
void HttpClient::SetSettings(HttpSettings settings) { impl->settings = settings; }
const HttpSettings& HttpClient::Settings() const { return impl->settings; }

HttpPromise HttpClient::Get(std::string url, HttpHeaders headers)
{
    return Start("GET", std::move(url), {}, std::move(headers));
}

HttpPromise HttpClient::Get(std::string url, HttpHeaders headers, std::chrono::milliseconds delay)
{
    return Start("GET", std::move(url), {}, std::move(headers), delay);
}

HttpPromise HttpClient::Put(std::string url, std::string jsonText, HttpHeaders headers)
{
    return Start("PUT", std::move(url), std::move(jsonText), std::move(headers));
}

HttpPromise HttpClient::Start(std::string method, std::string url, std::string body, HttpHeaders headers, std::chrono::milliseconds delay)
{
    auto callbacks = std::make_shared<HttpPromise::Callbacks>();
    std::uint64_t id = ++impl->lastId;
    // Built before the URL is moved into the job.
    std::string description = Describe(method, url);
    impl->pending.emplace(id, Impl::Pending { impl->polls, description, callbacks });
    // Must come before the wake-up below, which needs the multi handle that this creates.
    impl->EnsureWorker();
    {
        std::lock_guard lock(impl->mutex);
        impl->incoming.push_back(Job { id, std::move(method), std::move(url), std::move(body), std::move(headers), impl->settings, std::move(description),
            std::chrono::steady_clock::now() + delay });
    }
    curl_multi_wakeup(impl->multi);
    return HttpPromise(std::move(callbacks));
}

void HttpClient::Poll()
{
    // A callback that steps a frame must not deliver results out of order underneath itself.
    if (impl->polling)
        return;
    // Counted even when nothing is pending, so that it keeps measuring frames. A nested call
    // returns above and is not counted.
    long long poll = ++impl->polls;
    if (impl->pending.empty())
        return;
    {
        std::lock_guard lock(impl->mutex);
        // Moved aside under the lock, so the callbacks later run without it and may start or
        // cancel requests.
        for (auto& item : impl->finished)
            impl->arrived.push_back(std::move(item));
        impl->finished.clear();
    }

    // A request started before the previous Poll began may be delivered now; one started since
    // then may belong to this very frame, so it waits for the next.
    std::vector<Finished> due;
    std::vector<Finished> later;
    for (auto& item : impl->arrived) {
        auto it = impl->pending.find(item.id);
        // The request was cancelled after its result was queued, so the result is dropped without
        // a callback.
        if (it == impl->pending.end())
            continue;
        (poll >= it->second.startPoll + 2 ? due : later).push_back(std::move(item));
    }
    // Stored before any callback runs, so a CancelAll from inside one also clears these.
    impl->arrived = std::move(later);

    impl->polling = true;
    for (auto& item : due) {
        // An earlier callback may have cancelled everything.
        auto it = impl->pending.find(item.id);
        if (it == impl->pending.end())
            continue;
        // The entry is taken apart and erased before its callback runs. The callback may therefore
        // change the pending map, and the request no longer counts as pending.
        std::shared_ptr<HttpPromise::Callbacks> callbacks = std::move(it->second.callbacks);
        std::string description = std::move(it->second.description);
        impl->pending.erase(it);
        // An exception is logged and stops here; otherwise it would lose the remaining results and
        // leave `polling` set, which would block every later Poll.
        try {
            if (auto* response = std::get_if<HttpResponse>(&item.outcome)) {
                // Without a handler the response is dropped silently; the same holds for an error.
                if (callbacks->onSuccess)
                    callbacks->onSuccess(*response);
            } else if (callbacks->onFailure) {
                callbacks->onFailure(std::get<HttpError>(item.outcome));
            }
        } catch (const std::exception& exception) {
            Log::Error("callback of " + description + " failed: " + exception.what());
        } catch (...) {
            Log::Error("callback of " + description + " failed with an unknown exception");
        }
    }
    impl->polling = false;
}

// Includes results that have arrived but wait for a later frame.
int HttpClient::PendingCount() const { return int(impl->pending.size()); }

std::vector<std::string> HttpClient::PendingRequests() const
{
    std::vector<std::string> out;
    // The map is sorted by id, so the descriptions come in the order the requests were started.
    for (auto& [id, request] : impl->pending)
        out.push_back(request.description);
    return out;
}

void HttpClient::CancelAll()
{
    // Moved out first: a callback's destructor may start a request.
    auto dropped = std::move(impl->pending);
    // A moved-from map is not guaranteed to be empty.
    impl->pending.clear();
    impl->arrived.clear();
    if (!impl->worker.joinable())
        return;
    {
        std::lock_guard lock(impl->mutex);
        impl->incoming.clear();
        impl->finished.clear();
        // Covers jobs the worker has already taken, which clearing the queues cannot reach.
        // Requests started later get higher ids and are unaffected.
        impl->cancelThrough = impl->lastId;
    }
    curl_multi_wakeup(impl->multi);
}

void HttpClient::Shutdown()
{
    CancelAll();
    // Does nothing when no worker runs, so repeated calls do no harm. A request made afterwards
    // starts a new worker.
    impl->StopWorker();
}

bool HttpClient::WaitForCompletion(std::chrono::milliseconds timeout)
{
    // These results have already left `finished`, so no signal would come for them. True means
    // that a result is there; Poll still has to deliver it.
    if (!impl->arrived.empty())
        return true;
    // With nothing pending or no worker no result can come, so it returns at once instead of using
    // up the time-out.
    if (impl->pending.empty() || !impl->worker.joinable())
        return false;
    std::unique_lock lock(impl->mutex);
    // The condition is tested before sleeping, so a result queued earlier is not missed, and a
    // spurious wake-up does not end the wait.
    return impl->finishedSignal.wait_for(lock, timeout, [this] { return !impl->finished.empty(); });
}

}
