/*
 * Carries the one answer to a request from any thread into the mailbox of its event thread, tagged
 * with the connection id; copies of a responder share one Pending, whose flag settles who answers.
 */
#include "server/HttpResponder.h"

#include "server/HttpMailbox.h"

#include <atomic>

namespace Server {

struct HttpResponder::Pending {
    std::shared_ptr<HttpMailbox> mailbox;
    uint64_t connectionId = 0;
    std::atomic<bool> answered { false };
    std::shared_ptr<void> kept;

    ~Pending()
    {
        // Runs when the last copy is gone; a flag already set means an answer was posted, so no
        // 500 follows it.
        if (answered.exchange(true))
            return;
        HttpResponse failure = HttpResponse::Json(500, R"({"error":"Internal error: the request was dropped."})");
        failure.closeConnection = true;
        mailbox->Post(HttpMailbox::Reply { connectionId, std::move(failure) });
    }
};

HttpResponder::HttpResponder(std::shared_ptr<HttpMailbox> mailbox, uint64_t connectionId)
    : pending(std::make_shared<Pending>())
{
    pending->mailbox = std::move(mailbox);
    pending->connectionId = connectionId;
}

void HttpResponder::Keep(std::shared_ptr<void> resource) const
{
    if (pending)
        pending->kept = std::move(resource);
}

void HttpResponder::operator()(HttpResponse response) const
{
    // The exchange lets just one of several racing callers post.
    if (!pending || pending->answered.exchange(true))
        return;
    pending->mailbox->Post(HttpMailbox::Reply { pending->connectionId, std::move(response) });
}

}
