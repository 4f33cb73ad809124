#pragma once

#include "server/HttpResponse.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Server {

// What other threads hand to one event thread of the HTTP server: connections to adopt and
// responses to send. Posting wakes the thread's poll through an event descriptor, once until
// the thread takes what waits. Posts to a closed mailbox are dropped.
class HttpMailbox {
public:
    struct Arrival {
        int fd = -1;
        std::string remoteAddress;
        // The server is at its connection limit: the adopting thread makes room first.
        bool makeRoom = false;
    };
    struct Reply {
        uint64_t connectionId = 0;
        HttpResponse response;
    };

    HttpMailbox();
    ~HttpMailbox();
    HttpMailbox(const HttpMailbox&) = delete;
    HttpMailbox& operator=(const HttpMailbox&) = delete;

    // The descriptor to poll for readability; -1 when it could not be made.
    int WakeFd() const { return wakeFd; }
    void Post(Arrival arrival);
    void Post(Reply reply);
    // Wakes the thread without posting anything.
    void Wake();
    // Called by the event thread when its poll saw the wake descriptor.
    void ClearWake();
    void TakeAll(std::vector<Arrival>& arrivals, std::vector<Reply>& replies);
    // Drops everything that waits and everything posted later; arriving descriptors are closed.
    void Close();

private:
    void WakeLocked(std::unique_lock<std::mutex>& lock);

    int wakeFd = -1;
    std::mutex mutex;
    std::vector<Arrival> arrivals;
    std::vector<Reply> replies;
    bool wakePending = false;
    bool closed = false;
};

}
