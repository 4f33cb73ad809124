#pragma once

#include "server/HttpResponse.h"

#include <cstdint>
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

    void operator()(HttpResponse response) const;
    // Keeps `resource` alive as long as the request may still be answered (until every copy of
    // this responder is gone), e.g. the memory its handling holds. Call before handing copies to
    // other threads.
    void Keep(std::shared_ptr<void> resource) const;

private:
    struct Pending;

    std::shared_ptr<Pending> pending;
};

}
