/*
 * Starts a separate saving program on a sandbox's data directory, kills it with SIGKILL in the
 * middle of its work, and decodes the record files it left behind. Start launches the child,
 * WaitFor polls for its marker file, and ReadAll turns a folder of files into records. The eight
 * rounds share one directory, so each child after the first begins with files that an earlier kill
 * left.
 */
#include "app/store/Diagram.h"
#include "app/store/RecordFile.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Controller::Save {
namespace {

using StoreTest::StoreSandbox;

std::filesystem::path SaveLoopProgram()
{
    const char* binary = std::getenv("KELVARA_BINARY_DIR");
    return std::filesystem::path(binary ? binary : ".") / "tools" / "kelvara-save-loop";
}

pid_t Start(const std::filesystem::path& program, const std::filesystem::path& data)
{
    // Local copies, because argv takes pointers to writable characters; both must live until
    // posix_spawn returns.
    std::string path = program.string();
    std::string argument = data.string();
    char* argv[] = { path.data(), argument.data(), nullptr };
    // The loop reports every batch of saves on its output, which this test does not read.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? pid : -1;
}

bool WaitFor(const std::filesystem::path& file, std::chrono::seconds limit)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!std::filesystem::exists(file)) {
        // The deadline is tested after a failed look, so the file is looked for at least once even
        // with a zero limit.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Every record file of `kind` in `folder` must decode as that kind.
template<typename T>
std::vector<T> ReadAll(const std::filesystem::path& folder)
{
    std::vector<T> records;
    auto files = RecordFile::List(folder);
    // Not ASSERT_TRUE, which returns without a value and so cannot be used in a function that
    // returns records.
    EXPECT_TRUE(files) << folder;
    if (!files)
        return records;
    for (const auto& file : *files) {
        auto record = T::Decode(StoreSandbox::ReadBytes(file));
        EXPECT_TRUE(record) << file << ": " << record.GetError().message;
        if (record)
            records.push_back(*record);
    }
    return records;
}

TEST(SaveCrashTest, AProcessKilledWhileItSavesLeavesEveryRecordReadable)
{
    auto program = SaveLoopProgram();
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is built with the tools (target kelvara-save-loop)";
    StoreSandbox sandbox;
    auto data = sandbox.DataDirectory();

    std::int32_t lastCount = 0;
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // A marker left by the previous round would end the wait at once, before the new child has
        // started saving.
        std::filesystem::remove(data / "ready");
        pid_t child = Start(program, data);
        ASSERT_GT(child, 0);
        bool ready = WaitFor(data / "ready", std::chrono::seconds(20));
        // Kill it at a different moment of its loop each round.
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + 23 * round));
        // The delay before this grows from 40 ms in round 0 to 201 ms in round 7. Killing and
        // reaping come before the checks of ready and status, so a failed check leaves no child
        // running, and no write of the child can overlap the reads below.
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(ready) << "the save loop did not start";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the save loop ended by itself";

        auto profiles = ReadAll<User>(sandbox.Folder("User"));
        ASSERT_EQ(profiles.size(), 1u);
        // Writes of a file land in the order they were asked for: the stored count never goes back.
        EXPECT_GE(profiles[0].trainingCount, lastCount);
        EXPECT_GT(profiles[0].trainingCount, 0);
        lastCount = profiles[0].trainingCount;
        EXPECT_EQ(ReadAll<Training>(sandbox.Folder("Trainings")).size(), 5u);
        // The result is dropped: ReadAll itself reports a file that does not decode, and the
        // number of diagrams is not fixed here.
        ReadAll<Diagram>(sandbox.Folder("Diagram"));
        for (auto kind : { "Trainings", "User", "Diagram" }) {
            for (auto& name : StoreSandbox::FileNames(sandbox.Folder(kind)))
                EXPECT_EQ(name.find(RecordFile::SET_ASIDE_SUFFIX), std::string::npos) << name;
        }
    }
}

}
}
