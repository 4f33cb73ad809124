#pragma once

#include "server/HttpResponse.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Server {

class HttpMailbox;

// Sends the response to one request, from any thread, now or later. Copies share one answer:
// the first call sends it and later calls do nothing. A request whose every copy is gone
// without an answer gets 500, so no connection waits for an answer that never comes.
class HttpResponder {
public:
    HttpResponder() = default;
    HttpResponder(std::shared_ptr<HttpMailbox> mailbox, uint64_t connectionId);
    // Hands the one answer to `deliver`, on the thread that answers.
    explicit HttpResponder(std::function<void(HttpResponse)> deliver);

    void operator()(HttpResponse response) const;

private:
    struct Pending;

    std::shared_ptr<Pending> pending;
};

}
