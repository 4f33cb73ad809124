/*
 * Exercises the store's write queue, its commits and its reads against SQLite and PostgreSQL. The
 * fixture installs an observer that blocks inside the first commit, so a test can line up further
 * writes, check what has happened so far and then let go. The usual order is Open(true), a first
 * Submit on its own thread, WaitForFirstCommit, more Submits, Release and join. The mutex guards
 * the batch sizes and the release flag, which the committing thread and the test share.
 */
#include "server/TreeStore.h"
#include "tests/server/TemporaryDirectory.h"
#include "tests/server/TestStores.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace Server {

using nlohmann::json;
using namespace std::chrono_literals;

namespace {

DatabasePath Path(const std::string& text) { return DatabasePath::FromRelative(text).Value(); }

// Captures the path and value by copy, because the work may run later, on another thread, after
// the caller's arguments are gone. An empty path replaces the whole tree.
TableStore::Work Put(const std::string& path, json value)
{
    return [path, value](TreeConnection& connection) { return connection.Replace(Path(path), value); };
}

}

// A store whose first commit waits for the test's go-ahead, so that the writes submitted
// meanwhile queue up behind it; each store in turn.
class TreeStoreTest : public TestSupport::EveryStoreTest {
protected:
    // Opens the test's database, with the commit hook only when asked. The hook captures this
    // fixture, so a store opened with it must be closed before the fixture goes. A failed open is
    // reported here and returns null, which the caller has to check.
    std::unique_ptr<TableStore> Open(bool holdFirstCommit)
    {
        TableStore::Observer observer;
        if (holdFirstCommit) {
            observer.committing = [this](size_t writes) {
                std::unique_lock lock(mutex);
                // Recording the size before waiting is what lets WaitForFirstCommit return while
                // the commit is still held. The wait gives up the mutex, so the test can take it
                // meanwhile.
                batchSizes.push_back(writes);
                changed.notify_all();
                changed.wait(lock, [this] { return released; });
            };
        }
        auto opened = TableStore::Open(database, Durability::Full, 2, std::move(observer));
        EXPECT_TRUE(opened.HasValue()) << opened.GetError().message;
        return opened ? std::move(opened.Value()) : nullptr;
    }

    // Once this returns, the first batch is fixed: a write submitted from here on can only belong
    // to a later one.
    void WaitForFirstCommit()
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !batchSizes.empty(); });
    }

    void Release()
    {
        std::lock_guard lock(mutex);
        // The flag stays set, so later commits pass through the hook without stopping and merely
        // add their sizes.
        released = true;
        changed.notify_all();
    }

    // Reads the whole tree from the root. If the read fails, the failure is recorded and null is
    // returned.
    json ReadAll(TableStore& store)
    {
        json value;
        EXPECT_TRUE(store.Read([&](TreeConnection& connection) -> Engine::Result<void> {
            value = KELVARA_TRY(connection.Read(DatabasePath()));
            return {};
        }));
        return value;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<size_t> batchSizes;
    bool released = false;
};

TEST_P(TreeStoreTest, WritesThatArriveTogetherShareOneCommitAndNoneIsAnsweredBeforeIt)
{
    constexpr int WRITES = 50;
    auto store = Open(true);
    ASSERT_TRUE(store);
    std::atomic<int> answered { 0 };
    auto done = [&](Engine::Result<void> result) {
        EXPECT_TRUE(result) << result.GetError().message;
        ++answered;
    };
    // A write submitted while none is under way commits on the submitting thread.
    std::thread first([&] { store->Submit(Path("first"), Put("first", 1), done); });
    WaitForFirstCommit();
    for (int i = 0; i < WRITES; ++i)
        store->Submit(Path("p/" + std::to_string(i)), Put("p/" + std::to_string(i), i), done);
    // Nothing signals that an answer did not come, so a wrongly early one is given some time to
    // show up.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(store->Commits(), 0u);

    Release();
    first.join();
    // Closing the store waits for the queued writes, so every callback has run before the counts
    // are compared and batchSizes can be read without the lock.
    store.reset();
    EXPECT_EQ(answered, WRITES + 1);
    // The first write went alone, and the 50 queued behind it shared a single second commit.
    EXPECT_EQ(batchSizes, (std::vector<size_t> { 1, WRITES }));

    // Reading through a newly opened store shows that the values reached the database and not just
    // the first store's memory.
    auto reopened = Open(false);
    ASSERT_TRUE(reopened);
    json all = ReadAll(*reopened);
    EXPECT_EQ(all["first"], 1);
    ASSERT_EQ(all["p"].size(), size_t(WRITES));
    for (int i = 0; i < WRITES; ++i)
        EXPECT_EQ(all["p"][std::to_string(i)], i);
}

// The queued write must be taken up by the committing thread when the commit before it ends,
// not only once the store closes: the store stays open until it is answered.
TEST_P(TreeStoreTest, AWriteQueuedBehindALoneCommitIsCommittedWhenThatCommitEnds)
{
    auto store = Open(true);
    ASSERT_TRUE(store);
    std::thread first([&] { store->Submit(Path("first"), Put("first", 1), [](Engine::Result<void>) {}); });
    WaitForFirstCommit();
    std::promise<Engine::Result<void>> queued;
    store->Submit(Path("queued"), Put("queued", 2), [&](Engine::Result<void> result) { queued.set_value(std::move(result)); });
    Release();
    first.join();
    // Blocks until the queued write is answered, while the store is still open.
    Engine::Result<void> result = queued.get_future().get();
    EXPECT_TRUE(result) << result.GetError().message;
    EXPECT_EQ(ReadAll(*store), json({ { "first", 1 }, { "queued", 2 } }));
    // The store is still alive here, so the sizes are read under the lock its hook uses.
    std::lock_guard lock(mutex);
    EXPECT_EQ(batchSizes, (std::vector<size_t> { 1, 1 }));
}

TEST_P(TreeStoreTest, AFailingWriteUndoesOnlyItselfInASharedCommit)
{
    auto store = Open(true);
    ASSERT_TRUE(store);
    std::thread hold([&] { store->Submit(Path("hold"), Put("hold", true), [](Engine::Result<void>) {}); });
    WaitForFirstCommit();
    // Sized in advance so that each callback fills its own slot; the slots are read only after the
    // store has closed.
    std::vector<Engine::Result<void>> results(3);
    store->Submit(Path("a"), Put("a", 1), [&](Engine::Result<void> result) { results[0] = result; });
    store->Submit(
        Path("b"), [](TreeConnection& connection) -> Engine::Result<void> {
        // The replacement succeeds before the error is returned, so there is a change to undo. The
        // final tree must hold "a" and "c" but no "b".
        KELVARA_TRY_VOID(connection.Replace(Path("b"), 2));
        return Engine::MakeError("refused halfway"); }, [&](Engine::Result<void> result) { results[1] = result; });
    store->Submit(Path("c"), Put("c", 3), [&](Engine::Result<void> result) { results[2] = result; });
    Release();
    hold.join();
    store.reset();
    EXPECT_TRUE(results[0]);
    ASSERT_FALSE(results[1]);
    EXPECT_EQ(results[1].GetError().message, "refused halfway");
    EXPECT_TRUE(results[2]);

    auto reopened = Open(false);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(ReadAll(*reopened), json({ { "a", 1 }, { "c", 3 }, { "hold", true } }));
}

TEST_P(TreeStoreTest, OneFileIsServedByOneStoreAtATime)
{
    if (GetParam() == TestSupport::StoreKind::Postgres)
        GTEST_SKIP() << "several servers share a PostgreSQL database (PostgresServersTest)";
    auto store = Open(false);
    ASSERT_TRUE(store);
    auto second = TreeStore::Open(database, Durability::Full, 1);
    ASSERT_FALSE(second.HasValue());
    EXPECT_EQ(second.GetError().message, database + " is in use by another players server");
    // Closing the first store must give up its claim on the file, so the same open now succeeds.
    store.reset();
    EXPECT_TRUE(TreeStore::Open(database, Durability::Full, 1).HasValue());
}

TEST_P(TreeStoreTest, ReadChildrenReadsEachChildAsReadDoes)
{
    auto store = Open(false);
    ASSERT_TRUE(store);
    // Keys that begin other keys, a primitive child, nested objects, a key beyond ASCII, keys
    // out of order, a child twice and children that do not exist.
    json table = json::parse(R"({"t": {"abc": {"x": 1, "y": {"z": "deep"}}, "abc-d": {"x": 2}, "abc0": 3, "ab": true, "é": {"s": "text"}}, "u": 4})");
    ASSERT_TRUE(store->Write(DatabasePath(), Put("", table)));
    // The cases cover the order asked for, a repeated key, a missing key and no keys at all. In
    // byte order '-' < '/' < '0', so "t/abc-d" sorts before "t/abc/x" and "t/abc0" after it;
    // neither may leak into the value of "abc".
    const std::vector<std::vector<std::string>> cases = {
        { "abc", "abc-d", "abc0", "ab", "é" },
        { "é", "abc0", "nobody", "abc", "abc" },
        { "nobody" },
        {},
    };
    for (const auto& keys : cases) {
        std::vector<json> values;
        std::vector<json> expected;
        // Both ways of reading run on one connection within one Read, and the single-path reads
        // supply the expected values, including what a missing child gives.
        ASSERT_TRUE(store->Read([&](TreeConnection& connection) -> Engine::Result<void> {
            values = KELVARA_TRY(connection.ReadChildren(Path("t"), keys));
            for (const auto& key : keys)
                expected.push_back(KELVARA_TRY(connection.Read(Path("t/" + key))));
            return {};
        }));
        EXPECT_EQ(json(values), json(expected)) << json(keys);
    }
    std::vector<json> top;
    ASSERT_TRUE(store->Read([&](TreeConnection& connection) -> Engine::Result<void> {
        top = KELVARA_TRY(connection.ReadChildren(DatabasePath(), { "u", "t" }));
        return {};
    }));
    // The result follows the order of the request, "u" before "t", not the order of the keys in
    // the tree.
    EXPECT_EQ(json(top), json::array({ 4, table["t"] }));
}

KELVARA_INSTANTIATE_FOR_EVERY_STORE(TreeStoreTest);

}
