/*
 * Hands each write to one commit call at a time, run either by a submitting thread or by the
 * committing thread. The flag `committing` is the right to commit: whoever finds it false under
 * the mutex sets it, unlocks, and calls Run, which clears it. The commit itself runs without the
 * mutex, so other threads can go on queueing meanwhile.
 */
#include "server/CommitQueue.h"

#include "engine/core/ThreadName.h"

namespace Server {

CommitQueue::CommitQueue(std::function<void(Batch&)> commit, size_t maxBatch)
    : commit(std::move(commit))
    , maxBatch(maxBatch)
{
    committer = std::thread([this] {
        Engine::SetThreadName("store-commit");
        Loop();
    });
}

CommitQueue::~CommitQueue()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    // If another thread is committing now, this wake-up finds the wait condition still false; Run
    // sees `stopping` and notifies again.
    changed.notify_all();
    committer.join();
}

CommitQueue::Batch CommitQueue::Take()
{
    Batch batch;
    while (!queue.empty() && batch.size() < maxBatch) {
        batch.push_back(std::move(queue.front()));
        queue.pop_front();
    }
    committing = true;
    // Remembered for TryRun: after a batch of three it declines until a later batch has held a
    // single write.
    lastBatch = batch.size();
    return batch;
}

void CommitQueue::Run(Batch& batch)
{
    commit(batch);
    bool wanted;
    {
        std::lock_guard lock(mutex);
        committing = false;
        wanted = stopping || !queue.empty();
    }
    // The committing thread waits only for queued writes (or the stop); waking it after every
    // lone write would cost each one a wake-up of a thread that goes straight back to sleep.
    if (wanted)
        changed.notify_all();
}

void CommitQueue::Submit(PendingWrite write)
{
    std::unique_lock lock(mutex);
    queue.push_back(std::move(write));
    if (committing)
        return;
    // More than `maxBatch` writes may wait here; Run wakes the committing thread for the rest.
    Batch batch = Take();
    lock.unlock();
    Run(batch);
}

bool CommitQueue::Alone()
{
    std::lock_guard lock(mutex);
    return !committing && queue.empty() && lastBatch <= 1;
}

bool CommitQueue::TryRun(PendingWrite write)
{
    std::unique_lock lock(mutex);
    if (committing || !queue.empty() || lastBatch > 1)
        return false;
    committing = true;
    lastBatch = 1;
    lock.unlock();
    Batch batch;
    batch.push_back(std::move(write));
    Run(batch);
    return true;
}

void CommitQueue::Loop()
{
    while (true) {
        Batch batch;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [this] { return !committing && (stopping || !queue.empty()); });
            // An empty queue here means the stop was asked, so writes still queued at the stop are
            // committed first, batch by batch.
            if (queue.empty())
                return;
            batch = Take();
        }
        Run(batch);
    }
}

void CommitQueue::Answer(Batch& batch, std::vector<Engine::Result<void>>& results, const Engine::Result<void>& committed)
{
    for (size_t i = 0; i < batch.size(); ++i) {
        // A write that failed by itself keeps its own error.
        if (!committed && results[i])
            results[i] = committed.GetError();
        try {
            batch[i].done(std::move(results[i]));
        } catch (...) {
            // One failing answer must not keep the others from theirs.
        }
    }
}

}
