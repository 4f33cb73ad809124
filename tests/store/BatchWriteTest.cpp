/*
 * Tests that replacing many record files at once never leaves a half-written one. One part starts
 * the real import program, kills it at moments spread over its running time and decodes each
 * record afterwards. The other calls AtomicFile::WriteBatch directly and makes it fail at a chosen
 * step. Together they fix the order a batch must keep: first a temporary file for each target,
 * then the renames, so a failure before the first rename changes nothing and a later one leaves a
 * mix of whole old and whole new files.
 */
#include "app/store/Diagram.h"
#include "app/store/RecordFile.h"
#include "engine/services/AtomicFile.h"
#include "engine/services/Guid.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves this declaration to the program; Start passes it on so that the child inherits the
// environment.
extern char** environ;

namespace Controller::Save {
namespace {

using Engine::AtomicFile;
using StoreTest::StoreSandbox;

// Without the environment variable the program is looked for below the current directory.
std::filesystem::path RecordsProgram()
{
    const char* binary = std::getenv("KELVARA_BINARY_DIR");
    return std::filesystem::path(binary ? binary : ".") / "tools" / "kelvara-records";
}

// Starts `program` with its output thrown away; -1 when it cannot be started.
pid_t Start(const std::filesystem::path& program, std::vector<std::string> arguments)
{
    // The argument array points into this string and into the by-value `arguments`, so both must
    // outlive the spawn call.
    std::string path = program.string();
    std::vector<char*> argv { path.data() };
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    // posix_spawn finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // posix_spawn returns an error number instead of setting errno, so zero is the only success.
    int status = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? pid : -1;
}

// Returns the raw wait status, not an exit code: read it with WIFEXITED and the like. Zero means
// that the child exited normally with code 0.
int WaitFor(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A result history of RESULTS entries as a data directory holds it ("old") and as a backup of the
// same entries holds it with other values ("new"), each entry in the same file in both.
class ResultHistory {
public:
    static constexpr int RESULTS = 500;
    // Both values are exact as floats, so a decoded record can be compared with ==.
    static constexpr float OLD_VALUE = 1.0f;
    static constexpr float NEW_VALUE = 2.0f;

    // Encodes the old records into memory and writes the backup with the new value under the same
    // file names. An import therefore replaces each file and adds none.
    explicit ResultHistory(const StoreSandbox& sandbox)
        : folder(sandbox.Folder("Diagram"))
    {
        nlohmann::json results = nlohmann::json::array();
        for (int i = 0; i < RESULTS; ++i) {
            Diagram entry(Engine::Guid::NewGuid());
            entry.date = 638412345678901234 + i;
            entry.name = "pause";
            entry.value = OLD_VALUE;
            old[entry.fileName + ".data"] = *entry.Encode();
            results.push_back({ { "date", entry.date }, { "value", NEW_VALUE }, { "name", entry.name }, { "fileName", entry.fileName } });
        }
        backup = sandbox.ContentDirectory() / "backup.json";
        // The two empty lists are needed, as import rejects a backup that lacks one of its three
        // lists.
        std::ofstream(backup) << nlohmann::json { { "Trainings", nlohmann::json::array() }, { "User", nlohmann::json::array() }, { "Diagram", results } }.dump();
    }

    // Puts every entry back in its old state.
    void WriteOld() const
    {
        // Overwrites the records only. Temporary files left by a killed import stay, so the last
        // import of the test has something to clear.
        std::filesystem::create_directories(folder);
        for (const auto& [name, bytes] : old)
            StoreSandbox::WriteBytes(folder / name, bytes);
    }

    // Every record file must be one of the history's, whole, with its old or its new value.
    // Returns how many hold the new one.
    int CheckEachOldOrNew() const
    {
        // The count must match exactly: a killed import may neither lose a record nor have a
        // leftover temporary file listed as one.
        auto files = RecordFile::List(folder);
        EXPECT_TRUE(files);
        EXPECT_EQ(files->size(), old.size());
        int fresh = 0;
        for (const auto& file : *files) {
            std::string name = file.filename().string();
            EXPECT_TRUE(old.contains(name)) << name;
            auto entry = Diagram::Decode(StoreSandbox::ReadBytes(file));
            if (!entry) {
                ADD_FAILURE() << name << " is torn: " << entry.GetError().message;
                continue;
            }
            EXPECT_TRUE(entry->value == OLD_VALUE || entry->value == NEW_VALUE) << name << ": " << entry->value;
            fresh += entry->value == NEW_VALUE ? 1 : 0;
        }
        return fresh;
    }

    std::filesystem::path folder;
    std::filesystem::path backup;
    std::map<std::string, std::vector<std::uint8_t>> old;
};

TEST(ImportCrashTest, AnImportKilledAtAnyMomentLeavesEachRecordOldOrNewAndReadable)
{
    auto program = RecordsProgram();
    ASSERT_TRUE(std::filesystem::exists(program)) << program << " is built with the tools (target kelvara-records)";
    StoreSandbox sandbox;
    ResultHistory history(sandbox);
    history.WriteOld();
    auto data = sandbox.DataDirectory().string();
    // --force is required because the data directory already holds records.
    std::vector<std::string> import { "import", history.backup.string(), "--force", "--data-dir", data };

    // How long a whole import takes here, to spread the kills over it.
    auto started = std::chrono::steady_clock::now();
    int status = WaitFor(Start(program, import));
    auto whole = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the import failed by itself (status " << status << ")";
    // A complete import leaves no old value behind; this also proves that the backup really
    // changes the records.
    EXPECT_EQ(history.CheckEachOldOrNew(), ResultHistory::RESULTS);

    constexpr int ROUNDS = 10;
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        history.WriteOld();
        pid_t child = Start(program, import);
        ASSERT_GT(child, 0);
        // Aims at the middle of each tenth of the measured time: round 0 kills at 5 percent, round
        // 9 at 95.
        std::this_thread::sleep_for(whole * (round + 0.5) / ROUNDS);
        // SIGKILL cannot be caught, so the program gets no chance to tidy up.
        kill(child, SIGKILL);
        // Waits until the process is gone, so that nothing writes while the records are read.
        WaitFor(child);
        // The number of new records depends on timing and is ignored; only wholeness is checked.
        history.CheckEachOldOrNew();
    }

    // The next import finishes the work and clears what the killed ones left behind.
    ASSERT_EQ(WaitFor(Start(program, import)), 0);
    EXPECT_EQ(history.CheckEachOldOrNew(), ResultHistory::RESULTS);
    for (const auto& name : StoreSandbox::FileNames(history.folder))
        EXPECT_FALSE(AtomicFile::IsTemporaryFileName(name)) << name;
}

// Four files of one byte each, "a" to "d", to be replaced by two bytes each, "AA" to "DD". The
// lengths differ too, so a partial write could not pass for either state.
class BatchWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = sandbox.Folder("Diagram");
        for (int i = 0; i < 4; ++i) {
            names.push_back(std::to_string(i) + ".data");
            old.push_back({ std::uint8_t('a' + i) });
            fresh.push_back({ std::uint8_t('A' + i), std::uint8_t('A' + i) });
            StoreSandbox::WriteBytes(folder / names.back(), old.back());
        }
    }
    // Restores the normal open call, since the replacement is set on AtomicFile itself and would
    // outlive the test.
    void TearDown() override { AtomicFile::SetOpenFunction({}); }

    // Keeps the order of `names`; the failure tests rely on index 2 being the third file handled.
    std::vector<AtomicFile::Replacement> Batch() const
    {
        std::vector<AtomicFile::Replacement> batch;
        for (std::size_t i = 0; i < names.size(); ++i)
            batch.push_back({ folder / names[i], fresh[i] });
        return batch;
    }

    StoreSandbox sandbox;
    std::filesystem::path folder;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> old, fresh;
};

TEST_F(BatchWriteTest, ReplacesEveryFileAndLeavesNoTemporaryFile)
{
    auto written = AtomicFile::WriteBatch(Batch());
    ASSERT_TRUE(written) << written.GetError().message;
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(StoreSandbox::ReadBytes(folder / names[i]), fresh[i]) << names[i];
    EXPECT_EQ(StoreSandbox::FileNames(folder), names);
}

TEST_F(BatchWriteTest, AFailureBeforeTheRenamesChangesNothing)
{
    // The third temporary file cannot be made: the disk is full by then.
    int opened = 0;
    AtomicFile::SetOpenFunction([&](const std::filesystem::path& path, int flags, mode_t mode) {
        // Only opens that create a file are counted, so other opens do not shift which temporary
        // file fails.
        if ((flags & O_CREAT) && ++opened == 3) {
            errno = ENOSPC;
            return -1;
        }
        return ::open(path.c_str(), flags, mode);
    });
    auto written = AtomicFile::WriteBatch(Batch());
    ASSERT_FALSE(written);
    // The message names the target file, not the temporary one.
    EXPECT_NE(written.GetError().message.find("cannot write " + (folder / names[2]).string()), std::string::npos)
        << written.GetError().message;
    // Files 0 and 1 keep their old bytes although their temporary files had already been made.
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(StoreSandbox::ReadBytes(folder / names[i]), old[i]) << names[i];
    EXPECT_EQ(StoreSandbox::FileNames(folder), names) << "no temporary file is left";
}

TEST_F(BatchWriteTest, ARenameThatFailsStopsThereAndNamesTheFile)
{
    // A folder in the third file's place cannot be replaced by a file.
    std::filesystem::remove(folder / names[2]);
    // rename cannot put a regular file over a directory, so the third replacement fails after two
    // have succeeded.
    std::filesystem::create_directory(folder / names[2]);
    auto written = AtomicFile::WriteBatch(Batch());
    ASSERT_FALSE(written);
    EXPECT_NE(written.GetError().message.find("cannot replace " + (folder / names[2]).string()), std::string::npos)
        << written.GetError().message;
    // Finished renames are not undone, and the fourth file is never reached.
    EXPECT_EQ(StoreSandbox::ReadBytes(folder / names[0]), fresh[0]);
    EXPECT_EQ(StoreSandbox::ReadBytes(folder / names[1]), fresh[1]);
    EXPECT_EQ(StoreSandbox::ReadBytes(folder / names[3]), old[3]);
    EXPECT_EQ(StoreSandbox::FileNames(folder), names) << "no temporary file is left";
}

// With no temporary file possible, the batch falls back to writing into the existing files and
// still reports success.
TEST_F(BatchWriteTest, AFolderThatRefusesNewFilesGetsItsFilesRewrittenInPlace)
{
    StoreSandbox::RefuseNewFiles(folder, EACCES);
    auto written = AtomicFile::WriteBatch(Batch());
    ASSERT_TRUE(written) << written.GetError().message;
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(StoreSandbox::ReadBytes(folder / names[i]), fresh[i]) << names[i];
}

}
}
