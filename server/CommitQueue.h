#pragma once

#include "server/TableStore.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Server {

// The writes waiting for a store's commit, and who commits them. A write submitted while no
// commit is under way is committed at once on the submitting thread, which so answers a lone
// writer without waking another thread; writes submitted during a commit wait together, and the
// committing thread ("store-commit") runs them as the next batch once it ends. One batch runs
// at a time, in the order the writes came.
class CommitQueue {
public:
    struct PendingWrite {
        DatabasePath location;
        TableStore::Work work;
        TableStore::Done done;
    };
    using Batch = std::vector<PendingWrite>;

    // `commit` runs one batch (at most `maxBatch` writes) and answers each of its writes.
    CommitQueue(std::function<void(Batch&)> commit, size_t maxBatch);
    // Commits what still waits, then stops the committing thread.
    ~CommitQueue();
    CommitQueue(const CommitQueue&) = delete;
    CommitQueue& operator=(const CommitQueue&) = delete;

    void Submit(PendingWrite write);
    // Runs `write` alone on the calling thread when no batch runs or waits and the last batch
    // held one write (writes come one at a time); false otherwise, and the write is dropped.
    // While writes come together, one committing on the thread that reads requests would keep
    // that thread's other requests out of the next batch.
    bool TryRun(PendingWrite write);
    // Whether TryRun() would run a write now; it may have changed by the time it is called.
    bool Alone();

    // Answers every write of a committed or failed batch with its result (`results[i]` for
    // `batch[i]`), those that succeeded taking the commit's failure when it failed. One answer
    // that throws does not keep the others from theirs.
    static void Answer(Batch& batch, std::vector<Engine::Result<void>>& results, const Engine::Result<void>& committed);

private:
    void Loop();
    // Moves the next batch out of the queue; the lock is held.
    Batch Take();
    // Runs a batch taken while the lock was held, and lets the next one go.
    void Run(Batch& batch);

    std::function<void(Batch&)> commit;
    size_t maxBatch;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<PendingWrite> queue;
    bool committing = false;
    size_t lastBatch = 0;
    bool stopping = false;
    std::thread committer;
};

}
