/*
 * Two queues behind one mutex carry accepted sockets and finished responses from other threads to
 * an event thread. A poster writes to the event descriptor only when wakePending was clear. The
 * event thread empties the descriptor first and then calls TakeAll, which clears the flag under
 * the lock.
 */
#include "server/HttpMailbox.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace Server {

HttpMailbox::HttpMailbox()
    : wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

HttpMailbox::~HttpMailbox()
{
    Close();
    if (wakeFd >= 0)
        close(wakeFd);
}

void HttpMailbox::WakeLocked(std::unique_lock<std::mutex>& lock)
{
    // One wake-up is enough until the thread takes what waits, so a batch of replies posted
    // together costs one write.
    bool wake = !wakePending;
    wakePending = true;
    // Unlocked before the write, so the woken thread does not run into a mutex still held here.
    lock.unlock();
    if (wake) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = write(wakeFd, &one, sizeof one);
    }
}

void HttpMailbox::Post(Arrival arrival)
{
    std::unique_lock lock(mutex);
    if (closed) {
        lock.unlock();
        // The mailbox owns a descriptor passed to it, so a refused one would leak if it stayed
        // open.
        close(arrival.fd);
        return;
    }
    arrivals.push_back(std::move(arrival));
    WakeLocked(lock);
}

void HttpMailbox::Post(Reply reply)
{
    std::unique_lock lock(mutex);
    if (closed)
        return;
    replies.push_back(std::move(reply));
    WakeLocked(lock);
}

void HttpMailbox::Wake()
{
    std::unique_lock lock(mutex);
    if (!closed)
        WakeLocked(lock);
}

void HttpMailbox::ClearWake()
{
    // Must run before TakeAll: in the reverse order a wake-up written between the two would be
    // erased while wakePending stayed set, and later posts would wake nobody.
    uint64_t value;
    [[maybe_unused]] ssize_t got = read(wakeFd, &value, sizeof value);
}

void HttpMailbox::TakeAll(std::vector<Arrival>& takenArrivals, std::vector<Reply>& takenReplies)
{
    std::lock_guard lock(mutex);
    takenArrivals.swap(arrivals);
    takenReplies.swap(replies);
    arrivals.clear();
    replies.clear();
    wakePending = false;
}

void HttpMailbox::Close()
{
    std::vector<Arrival> dropped;
    {
        std::lock_guard lock(mutex);
        closed = true;
        dropped.swap(arrivals);
        replies.clear();
    }
    for (auto& arrival : dropped)
        close(arrival.fd);
}

}
