#include "server/HttpResponder.h"

#include "server/HttpMailbox.h"

#include <atomic>

namespace Server {

struct HttpResponder::Pending {
    std::shared_ptr<HttpMailbox> mailbox;
    uint64_t connectionId = 0;
    std::function<void(HttpResponse)> deliver;
    std::atomic<bool> answered { false };

    void Send(HttpResponse response) const
    {
        if (deliver)
            deliver(std::move(response));
        else
            mailbox->Post(HttpMailbox::Reply { connectionId, std::move(response) });
    }

    ~Pending()
    {
        if (answered.exchange(true))
            return;
        HttpResponse failure = HttpResponse::Json(500, R"({"error":"Internal error: the request was dropped."})");
        failure.closeConnection = true;
        Send(std::move(failure));
    }
};

HttpResponder::HttpResponder(std::shared_ptr<HttpMailbox> mailbox, uint64_t connectionId)
    : pending(std::make_shared<Pending>())
{
    pending->mailbox = std::move(mailbox);
    pending->connectionId = connectionId;
}

HttpResponder::HttpResponder(std::function<void(HttpResponse)> deliver)
    : pending(std::make_shared<Pending>())
{
    pending->deliver = std::move(deliver);
}

void HttpResponder::operator()(HttpResponse response) const
{
    if (!pending || pending->answered.exchange(true))
        return;
    pending->Send(std::move(response));
}

}
