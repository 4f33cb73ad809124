/*
 * Checks how a long thread name is cut, by naming a fresh thread and reading the name back both
 * through pthread and from the list of the process's threads.
 */
#include "engine/core/ThreadName.h"
#include "tests/engine/core/ThreadNames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>

using namespace Engine;
using ::testing::Contains;

TEST(ThreadNameTest, TheKernelKeepsTheNameCutToFifteenBytes)
{
    struct Case {
        std::string name;
        std::string kept;
    };
    const Case cases[] = {
        { "pool-0", "pool-0" },
        { "fifteen-bytes-x", "fifteen-bytes-x" },
        // Linux refuses a longer name whole (ERANGE); the cut keeps its start.
        { "http-worker-1234567", "http-worker-123" },
    };
    for (const Case& c : cases) {
        std::string read;
        std::vector<std::string> listed;
        // Both readings happen inside the thread, because its entry disappears when it ends. The
        // join makes the results ready for the checks below.
        std::thread([&] {
            SetThreadName(c.name);
            char buffer[64] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            read = buffer;
            listed = TestSupport::ThreadNames();
        }).join();
        EXPECT_EQ(read, c.kept) << c.name;
        EXPECT_THAT(listed, Contains(c.kept)) << c.name;
    }
}
