/*
 * Checks that a write replaces a file whole by way of a temporary file, and what happens when that
 * temporary cannot be created. The fixture swaps the function that opens files for one that
 * refuses creation with a chosen errno, and gathers log lines above Info through a sink. The errno
 * decides the outcome: EACCES and EPERM lead to a rewrite in place, while ENOSPC gives an error
 * and keeps the old content.
 */
#include "engine/core/Log.h"
#include "engine/services/AtomicFile.h"
#include "tests/fixtures/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Engine;

namespace {

class AtomicFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        Log::SetEchoToStderr(false);
        // The sink captures this fixture, so TearDown has to remove it before the object goes
        // away. Info lines are dropped, so an empty list means no warning or error was logged.
        sink = Log::AddSink([this](LogLevel level, std::string_view line) {
            std::lock_guard lock(mutex);
            if (level != LogLevel::Info)
                problems.emplace_back(line);
        });
    }

    void TearDown() override
    {
        // An empty function brings the normal open back; otherwise the refusal would carry over
        // into the next test.
        AtomicFile::SetOpenFunction({});
        Log::RemoveSink(sink);
        Log::SetEchoToStderr(true);
    }

    // Makes every open that would create a file fail with `error`, as a folder does that refuses
    // new files (tests run as root, which permissions do not stop).
    static void RefuseNewFiles(int error)
    {
        AtomicFile::SetOpenFunction([error](const std::filesystem::path& path, int flags, mode_t mode) {
            // Opens without O_CREAT still go to the real call, which is what lets an existing file
            // be rewritten in the refusing folder.
            if (flags & O_CREAT) {
                errno = error;
                return -1;
            }
            return ::open(path.c_str(), flags, mode);
        });
    }

    // Gives an empty string for a file that cannot be opened, the same as for an empty file.
    static std::string Read(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Directory order is unspecified, so a test expecting several names has to sort them first.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path))
            names.push_back(entry.path().filename().string());
        return names;
    }

    Testing::TemporaryFolder folder { "kelvara-atomic" };
    std::mutex mutex;
    std::vector<std::string> problems;
    int sink = 0;
};

TEST_F(AtomicFileTest, ReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    auto file = folder.path / "a.data";
    ASSERT_TRUE(AtomicFile::Write(file, std::string_view("first")));
    ASSERT_TRUE(AtomicFile::Write(file, std::string_view("second, longer")));
    EXPECT_EQ(Read(file), "second, longer");
    EXPECT_EQ(Names(), std::vector<std::string> { "a.data" });
    EXPECT_TRUE(problems.empty());
}

TEST_F(AtomicFileTest, AFolderThatRefusesNewFilesGetsItsFilesRewrittenInPlaceLoggedOnce)
{
    for (int error : { EACCES, EPERM }) {
        // A fresh folder for each error code, so that the message logged once is expected anew in
        // the second round.
        Testing::TemporaryFolder other { "kelvara-atomic" };
        auto file = other.path / "7.data";
        // Has to run before creation is refused, since the file must exist. Its length matters
        // too: without truncation, writing "one" over it would read back as "one content, longer
        // than the new".
        ASSERT_TRUE(AtomicFile::Write(file, std::string_view("old content, longer than the new")));
        problems.clear();

        RefuseNewFiles(error);
        for (std::string text : { "one", "two", "three" }) {
            auto written = AtomicFile::Write(file, text);
            ASSERT_TRUE(written) << written.GetError().message;
            EXPECT_EQ(Read(file), text);
        }
        ASSERT_EQ(problems.size(), 1u) << "error " << error;
        EXPECT_NE(problems[0].find("rewritten in place"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(other.path.string()), std::string::npos) << problems[0];

        // A file the folder does not hold yet cannot be made there at all.
        auto missing = AtomicFile::Write(other.path / "8.data", std::string_view("x"));
        ASSERT_FALSE(missing);
        EXPECT_NE(missing.GetError().message.find("8.data"), std::string::npos) << missing.GetError().message;
        EXPECT_FALSE(std::filesystem::exists(other.path / "8.data"));
        AtomicFile::SetOpenFunction({});
    }
}

TEST_F(AtomicFileTest, OtherFailuresToCreateTheTemporaryFileKeepTheOldContent)
{
    auto file = folder.path / "a.data";
    ASSERT_TRUE(AtomicFile::Write(file, std::string_view("kept")));
    // With no space left, rewriting in place could destroy the old content without room for the
    // new, so this error must not take that path.
    RefuseNewFiles(ENOSPC);
    auto written = AtomicFile::Write(file, std::string_view("lost"));
    ASSERT_FALSE(written);
    EXPECT_NE(written.GetError().message.find("cannot write " + file.string()), std::string::npos)
        << written.GetError().message;
    EXPECT_EQ(Read(file), "kept");
    EXPECT_TRUE(problems.empty());
}

TEST_F(AtomicFileTest, OnlyTemporariesOfEndedWritersAreStale)
{
    // A temporary's name holds the target name, the process id and a number. 2147483600 lies above
    // the highest process id Linux hands out, so that writer counts as ended, while this process
    // is still running and its file must stay. The two names without an id are not recognised as
    // temporaries at all.
    std::string mine = ".a.data." + std::to_string(::getpid()) + "-4.tmp";
    for (std::string name : { std::string(".a.data.2147483600-3.tmp"), mine, std::string(".a.data.tmp"), std::string("b.tmp") })
        std::ofstream(folder.path / name) << "x";
    EXPECT_FALSE(AtomicFile::IsTemporaryFileName(".a.data.tmp"));
    EXPECT_FALSE(AtomicFile::IsTemporaryFileName("b.tmp"));
    EXPECT_EQ(AtomicFile::RemoveStaleTemporaries(folder.path), 1);
    auto names = Names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { mine, ".a.data.tmp", "b.tmp" }));
}

}
