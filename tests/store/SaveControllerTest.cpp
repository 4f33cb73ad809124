/*
 * Exercises the record store from the outside: records are saved, read back and deleted through
 * SaveController on real files, and the results are checked in the folder, in the decoded records
 * and in the log. A typical test prepares the sandbox with UseCatalogue, queues saves or deletions
 * that worker threads carry out, calls FinishWrites, and then inspects what is on disk. That wait
 * has to come before a check of the outcome, because SaveFile and DeleteFile return before the
 * work is done. Failures are provoked by damaged bytes, by odd directory entries, or by replacing
 * the open function that RecordFile or AtomicFile uses. The sandbox also collects the log lines,
 * so many tests count messages to show that a problem is reported once.
 */
#include "app/core/TrainingData.h"
#include "engine/ui/EngineTypes.h"
#include "app/core/CoreModule.h"
#include "app/store/Diagram.h"
#include "app/store/RecordFile.h"
#include "app/store/RecordWriter.h"
#include "app/store/SaveController.h"
#include "app/store/Training.h"
#include "app/store/User.h"
#include "engine/assets/Resources.h"
#include "engine/services/ObjectLock.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>

namespace Controller::Save {
namespace {

using StoreTest::StoreSandbox;

// The record takes the decimal level as its name, so Level(12) is stored as 12.data and two calls
// with the same level address the same file. That lets a test build an equal record again as the
// expected value instead of keeping the first one.
Training Level(std::int32_t level, bool isOpen = false, bool isSelected = false, bool isReached = false)
{
    Training record(std::to_string(level));
    record.level = level;
    record.isOpen = isOpen;
    record.isSelected = isSelected;
    record.isReached = isReached;
    return record;
}

// A failed encoding marks the test as failed and yields no bytes, so the caller carries on without
// reading an absent result. The error text is only evaluated when the expectation fails.
std::vector<std::uint8_t> Encoded(const Serialize& record)
{
    auto bytes = record.Encode();
    EXPECT_TRUE(bytes) << bytes.GetError().message;
    return bytes ? *bytes : std::vector<std::uint8_t> {};
}

// Decodes the file directly, not through SaveController::Deserialize, so a check of what was
// written does not depend on the folder read or set a damaged file aside as a side effect. If
// decoding fails, the test is marked as failed and a default record is returned.
Training StoredTraining(const std::filesystem::path& file)
{
    auto decoded = Training::Decode(StoreSandbox::ReadBytes(file));
    EXPECT_TRUE(decoded) << file << ": " << decoded.GetError().message;
    return decoded ? *decoded : Training {};
}

// GoogleTest builds a new fixture object for each test, so each one runs with its own
// StoreSandbox.
class SaveControllerTest : public ::testing::Test {
protected:
    StoreSandbox sandbox;
};

TEST_F(SaveControllerTest, FirstUseOnACleanDeviceMakesTheFoldersAndLogsTheDataDirectory)
{
    sandbox.UseCatalogue({ 1 });
    // The test creates no folder itself: the directories checked below exist because these values
    // were used.
    EXPECT_EQ(*SaveController::ApplicationPath, sandbox.DataDirectory().string());
    EXPECT_EQ(*SaveController::Trainings, "Save/Trainings");
    EXPECT_EQ(*SaveController::User, "Save/User");
    EXPECT_EQ(*SaveController::Diagram, "Save/Diagram");
    for (auto kind : { "Trainings", "User", "Diagram" })
        EXPECT_TRUE(std::filesystem::is_directory(sandbox.Folder(kind))) << kind;

    auto lines = sandbox.LinesContaining("APPLICATION_PATH: ");
    // Stops the test here if the count is wrong, since the next line indexes the first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "APPLICATION_PATH: " + sandbox.DataDirectory().string());
    // Set up once per process: later uses log nothing more.
    (void)*SaveController::Diagram;
    EXPECT_EQ(sandbox.LinesContaining("APPLICATION_PATH: ").size(), 1u);
}

TEST_F(SaveControllerTest, AMissingRecordFolderIsMadeEvenWhenSaveExists)
{
    // Creating Trainings also creates its parent Save, so the set-up finds Save present while User
    // and Diagram are still absent.
    std::filesystem::create_directories(sandbox.Folder("Trainings"));
    sandbox.UseCatalogue({ 1 });
    (void)*SaveController::ApplicationPath;
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.Folder("User")));
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.Folder("Diagram")));

    // A folder removed while the process runs is made again by the read.
    std::filesystem::remove_all(sandbox.Folder("Diagram"));
    // The read gives an empty result for the folder that has gone, and has put it back by the time
    // it returns.
    EXPECT_TRUE(SaveController::Deserialize<Diagram>(SaveController::Diagram).empty());
    EXPECT_TRUE(std::filesystem::is_directory(sandbox.Folder("Diagram")));
}

TEST_F(SaveControllerTest, TheLevelCatalogueIsTheLevelAssetsInFileNameOrder)
{
    // This test reads the real level assets from the source tree instead of a catalogue made by
    // the sandbox, so it needs to be told where that tree is.
    const char* source = std::getenv("KELVARA_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "KELVARA_SOURCE_DIR names the source tree";
    // The types are registered and the content root is set before AllTrainings is first used,
    // because that use loads the assets.
    Engine::RegisterEngineTypes();
    CoreModule::RegisterTypes();
    Engine::Resources::SetContentRoot(std::filesystem::path(source) / "content");
    auto& catalogue = *SaveController::AllTrainings;
    // The ladder's own rules are checked in tests/progression/LevelLadderTest.cpp.
    std::vector<std::string> files;
    for (auto& entry : std::filesystem::directory_iterator(std::filesystem::path(source) / "content" / "Trainings")) {
        if (entry.path().extension() == ".json")
            files.push_back("Trainings/" + entry.path().stem().string());
    }
    // A directory iterator gives its entries in no specified order, so the expected names are
    // sorted before they are compared by index.
    std::sort(files.begin(), files.end());
    ASSERT_EQ(catalogue.size(), files.size());
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        EXPECT_EQ(catalogue[i]->Path(), files[i]);
        // Levels count from 1, so file-name order must also be level order. The comparison is by
        // text: names that were bare numbers would put 10 before 2 and fail here, which is why the
        // names have to sort as the levels do.
        EXPECT_EQ(catalogue[i]->Level(), int(i) + 1);
    }
    const Model::TrainingData& first = *catalogue[0];
    EXPECT_EQ(first.Breath(), 4);
    EXPECT_EQ(first.HoldIn(), 2);
    EXPECT_EQ(first.Exhale(), 4);
    EXPECT_EQ(first.HoldOut(), 2);
    EXPECT_EQ(first.Repetition(), 3);
    // An assertion rather than an expectation, because the next line follows the pointer.
    ASSERT_NE(first.ControlPause(), nullptr);
    EXPECT_GT(first.ControlPause()->Time(), 0);
    // The catalogue and the content root are shared by the whole process, so both are put back for
    // the tests that run after this one.
    SaveController::ResetForTests();
    Engine::Resources::SetContentRoot("content");
}

TEST_F(SaveControllerTest, SavingARecordReplacesItsOneFile)
{
    sandbox.UseCatalogue({});
    Training record = Level(12, true, false, false);
    SaveController::SaveFile(record, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    auto file = sandbox.Folder("Trainings") / "12.data";
    // Comparing with a fresh encoding shows that the file holds exactly the encoded record, with
    // nothing before or after it.
    EXPECT_EQ(StoreSandbox::ReadBytes(file), Encoded(record));

    record.isReached = true;
    SaveController::SaveFile(record, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    // The name comes from the record and not from its content, so changing a flag leads to the
    // same file and no second one appears.
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), std::vector<std::string> { "12.data" });
    EXPECT_TRUE(StoredTraining(file).isReached);
    EXPECT_TRUE(sandbox.LinesContaining("cannot").empty());
}

TEST_F(SaveControllerTest, TheLastOfManyQueuedSavesWins)
{
    sandbox.UseCatalogue({});
    // Each request is followed by a change, as the frame thread makes them; whatever the order in
    // which the workers pick the jobs, the file must end with the state of the last request.
    for (int round = 0; round < 20; ++round) {
        // A new record in each round starts with its flags cleared, and the rounds repeat the race
        // between the workers to give a wrong order more chances to show.
        Training record = Level(3);
        // This queues 51 saves. The last, with i = 50, has isOpen true (50 % 2 is 0), isReached
        // false (50 % 3 is 2) and isSelected true.
        for (int i = 0; i <= 50; ++i) {
            record.isOpen = i % 2 == 0;
            record.isReached = i % 3 == 0;
            // Only the last request sets this flag, so any earlier state that ended up in the file
            // would differ from the record.
            record.isSelected = i == 50;
            SaveController::SaveFile(record, SaveController::Trainings);
        }
        StoreSandbox::FinishWrites();
        Training stored = StoredTraining(sandbox.Folder("Trainings") / "3.data");
        EXPECT_EQ(stored, record) << "round " << round;
    }
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Trainings")), std::vector<std::string> { "3.data" });
}

TEST_F(SaveControllerTest, TheWriteHoldsTheRecordsLockAndTheCallerDoesNotWait)
{
    sandbox.UseCatalogue({});
    Training record = Level(4);
    // The lock is taken before the save is queued, so the worker cannot finish the write before
    // the checks below have run.
    auto guard = Engine::ObjectLock::Acquire(&record);
    // The write waits for the lock on a worker; SaveFile itself returns at once.
    SaveController::SaveFile(record, SaveController::Trainings);
    // Changed after the request but before the write, so the stored value tells which of the two
    // moments the bytes come from.
    record.isOpen = true;
    EXPECT_FALSE(std::filesystem::exists(sandbox.Folder("Trainings") / "4.data"));
    // The lock must be released before FinishWrites: the worker waits for the lock, and
    // FinishWrites would wait for the worker.
    guard.Release();
    StoreSandbox::FinishWrites();
    // The bytes were taken when the save was asked for, not when the worker ran.
    EXPECT_FALSE(StoredTraining(sandbox.Folder("Trainings") / "4.data").isOpen);
}

TEST_F(SaveControllerTest, ManyRecordsAreWrittenAtTheSameTime)
{
    sandbox.UseCatalogue({});
    std::vector<Diagram> entries;
    for (int i = 0; i < 200; ++i) {
        Diagram entry("entry-" + std::to_string(i));
        // Each entry gets its own value, which serves as the sort key after the read. Whole
        // numbers this small are exact in a float, so they compare equal after the round trip.
        entry.value = float(i);
        entries.push_back(entry);
    }
    for (auto& entry : entries)
        SaveController::SaveFile(entry, SaveController::Diagram);
    StoreSandbox::FinishWrites();
    auto read = SaveController::Deserialize<Diagram>(SaveController::Diagram);
    // Records come back in listing order, which need not be the order of saving, so they are
    // sorted by value before the whole lists are compared.
    std::sort(read.begin(), read.end(), [](const Diagram& a, const Diagram& b) { return a.value < b.value; });
    EXPECT_EQ(read, entries);
}

TEST_F(SaveControllerTest, ReadsOnlyFilesEndingInData)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Trainings");
    // The one entry that should be read. The others below hold valid encodings too, so it is their
    // name or kind that keeps them out, not their content.
    StoreSandbox::WriteBytes(folder / "2.data", Encoded(Level(2, true)));
    // None of these is a record file, whatever it holds.
    StoreSandbox::WriteBytes(folder / "notes.txt", Encoded(Level(7)));
    StoreSandbox::WriteBytes(folder / "5.data.bak", Encoded(Level(5)));
    // The ending is compared with its case, so DATA in capitals does not count.
    StoreSandbox::WriteBytes(folder / "6.DATA", Encoded(Level(6)));
    // A name that is only a leading dot and text has no extension in std::filesystem: the whole of
    // .data is the stem.
    StoreSandbox::WriteBytes(folder / ".data", Encoded(Level(8)));
    // The name fits here, but the entry is a directory.
    std::filesystem::create_directories(folder / "9.data");

    auto read = SaveController::Deserialize<Training>(SaveController::Trainings);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].level, 2);
    // The ignored entries are not treated as damaged either: no message calls them unreadable, and
    // notes.txt below is still in its place.
    EXPECT_TRUE(sandbox.LinesContaining("unreadable").empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "notes.txt"));
}

TEST_F(SaveControllerTest, AnEmptyFolderYieldsNoRecords)
{
    sandbox.UseCatalogue({});
    EXPECT_TRUE(SaveController::Deserialize<Training>(SaveController::Trainings).empty());
    EXPECT_TRUE(SaveController::Deserialize<User>(SaveController::User).empty());
}

TEST_F(SaveControllerTest, RecordsComeBackInDirectoryListingOrder)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Diagram");
    for (int i = 0; i < 30; ++i) {
        // Spreads the names so that creation order differs from name order: i = 0, 1, 2, 3 gives
        // d0, d41, d82, d22. Since 101 is prime and i stays below it, no name occurs twice.
        Diagram entry("d" + std::to_string(i * 7919 % 101));
        entry.value = float(i);
        StoreSandbox::WriteBytes(folder / (entry.fileName + ".data"), Encoded(entry));
    }
    // The expected order is taken from the listing itself, so the test does not assume what that
    // order is.
    auto listed = RecordFile::List(folder);
    ASSERT_TRUE(listed);
    auto read = SaveController::Deserialize<Diagram>(SaveController::Diagram);
    ASSERT_EQ(read.size(), listed->size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].fileName + ".data", (*listed)[i].filename().string());
}

// The files are read and decoded on several threads; the records still come back in listing
// order, and the files that were held or set aside are logged in that order too.
TEST_F(SaveControllerTest, ManyFilesReadTogetherKeepTheListingOrderOfRecordsAndFailures)
{
    // The folder gets 600 files of three kinds: good ones, ones with damaged content, and ones
    // that cannot be opened. Enough files are involved for several threads to finish out of order.
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Diagram");
    std::set<std::filesystem::path> outOfReach;
    for (int i = 0; i < 600; ++i) {
        // The factor scatters the names as above, with i = 1 giving d856 and i = 2 giving d703.
        // 1009 is prime and larger than 600, so the names are distinct.
        Diagram entry("d" + std::to_string(i * 7919 % 1009));
        entry.value = float(i);
        auto file = folder / (entry.fileName + ".data");
        // Files with i = 4, 13, 22 and so on get three bytes that do not decode, 67 in all.
        StoreSandbox::WriteBytes(file, i % 9 == 4 ? std::vector<std::uint8_t> { 0, 1, 0 } : Encoded(entry));
        // Files with i = 5, 28, 51 and so on will fail to open, 26 in all. Three of them, i = 166,
        // 373 and 580, have damaged content as well. They cannot be opened, so their content is
        // not judged and they count as held, not as damaged.
        if (i % 23 == 5)
            outOfReach.insert(file);
    }
    // The set is captured by value, so the function has its own copy, which the reading threads
    // only look things up in. It reports failure as open does, with -1 and errno.
    RecordFile::SetOpenFunction([outOfReach](const std::filesystem::path& path, int flags, mode_t mode) {
        if (outOfReach.contains(path)) {
            errno = EACCES;
            return -1;
        }
        return ::open(path.c_str(), flags, mode);
    });
    // Listed before the read, because the read renames damaged files and they would be absent from
    // a later listing.
    auto listed = RecordFile::List(folder);
    ASSERT_TRUE(listed);

    auto read = SaveController::Deserialize<Diagram>(SaveController::Diagram);

    std::vector<std::string> expectedRecords, expectedSkips;
    for (const auto& file : *listed) {
        // The read has already run, so a damaged file is recognised by its renamed copy, which
        // still holds the three bytes written above.
        bool damaged = StoreSandbox::ReadBytes(file.string() + ".unreadable").size() == 3;
        if (outOfReach.contains(file) || damaged)
            expectedSkips.push_back(file.filename().string());
        else
            expectedRecords.push_back(file.stem().string());
    }
    std::vector<std::string> records, skips;
    for (const auto& record : read)
        records.push_back(record.fileName);
    for (const auto& line : sandbox.Lines()) {
        // Takes the path out of the message: "record file " is 12 characters long, and the path
        // ends before the " (" that opens the reason. A line with "record file /x/d5.data (reason"
        // gives d5.data.
        auto at = line.text.find("record file ");
        if (at != std::string::npos)
            skips.push_back(std::filesystem::path(line.text.substr(at + 12, line.text.find(" (") - at - 12)).filename().string());
    }
    EXPECT_EQ(records, expectedRecords);
    EXPECT_EQ(skips, expectedSkips);
    // Of 600 files, 67 are damaged and 26 out of reach with 3 in both groups, so 90 are skipped
    // and 510 records remain.
    EXPECT_EQ(read.size(), 600u - expectedSkips.size());
    // Only files that could not be opened are held; the damaged ones were renamed and do not count
    // here.
    EXPECT_EQ(SaveController::HeldFiles(SaveController::Diagram).size(), outOfReach.size());
}

TEST_F(SaveControllerTest, UnreadableFilesAreSetAsideAndTheReadableOnesKept)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Trainings");
    auto good = Encoded(Level(1, true, true));
    User profile("6b1d3e8a-52f0-4c7e-9a3b-0d4e5f6a7b8c");
    // Each case is written to a file called after it, and its bytes are kept so that the renamed
    // file can be compared with them.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // The cases fail in different ways: no bytes, half a record, text that is no record, a valid
    // record of another type, and a complete record followed by one extra byte. The last shows
    // that decoding must use up all the bytes.
    const Case cases[] = {
        { "empty", {} },
        { "truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)) },
        { "garbage", { 'h', 'e', 'l', 'l', 'o' } },
        { "profile", Encoded(profile) },
        { "trailing", [&] { auto bytes = good; bytes.push_back(0); return bytes; }() },
    };
    StoreSandbox::WriteBytes(folder / "1.data", good);
    for (const auto& c : cases)
        StoreSandbox::WriteBytes(folder / (std::string(c.name) + ".data"), c.bytes);

    auto read = SaveController::Deserialize<Training>(SaveController::Trainings);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0], Level(1, true, true));
    for (const auto& c : cases) {
        auto setAside = folder / (std::string(c.name) + ".data.unreadable");
        // A damaged file is renamed, not deleted or altered: the old name is free again and the
        // bytes are all still there under the new one.
        EXPECT_FALSE(std::filesystem::exists(folder / (std::string(c.name) + ".data"))) << c.name;
        EXPECT_EQ(StoreSandbox::ReadBytes(setAside), c.bytes) << c.name;
        auto lines = sandbox.LinesContaining(std::string(c.name) + ".data");
        EXPECT_EQ(lines.size(), 1u) << c.name;
    }

    // Set aside once: the next read finds only the good record and logs nothing.
    sandbox.ClearLines();
    EXPECT_EQ(SaveController::Deserialize<Training>(SaveController::Trainings).size(), 1u);
    EXPECT_TRUE(sandbox.Lines().empty());

    // A second damaged file of a name already set aside gets a name of its own.
    StoreSandbox::WriteBytes(folder / "empty.data", {});
    // The good record is still read alone. The plain .unreadable name is already taken by the
    // first damaged file, so the new one gets a number and the earlier copy is not overwritten.
    EXPECT_EQ(SaveController::Deserialize<Training>(SaveController::Trainings).size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folder / "empty.data.unreadable-1"));
}

TEST_F(SaveControllerTest, AFileLargerThanAnyRecordIsRefused)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Diagram");
    // One byte more than the limit. Such a file ends up renamed in the same way as one with
    // damaged content.
    StoreSandbox::WriteBytes(folder / "big.data", std::vector<std::uint8_t>(RecordFile::MAX_SIZE + 1, 0));
    EXPECT_TRUE(SaveController::Deserialize<Diagram>(SaveController::Diagram).empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "big.data.unreadable"));
}

TEST_F(SaveControllerTest, AStoredRecordWithoutFileNameIsNamedAfterItsFile)
{
    sandbox.UseCatalogue({});
    Training unnamed = Level(5, true);
    // The file is written directly below, because SaveFile refuses a record whose name is empty.
    unnamed.fileName.clear();
    // The encoder refuses nothing here: an empty text is a string like any other.
    StoreSandbox::WriteBytes(sandbox.Folder("Trainings") / "5.data", Encoded(unnamed));
    auto read = SaveController::Deserialize<Training>(SaveController::Trainings);
    ASSERT_EQ(read.size(), 1u);
    // The name is the file name without its ending, so a later save of this record goes back to
    // 5.data.
    EXPECT_EQ(read[0].fileName, "5");
}

TEST_F(SaveControllerTest, ARecordWithoutAPlainFileNameIsNeverWritten)
{
    sandbox.UseCatalogue({});
    // The record's name becomes part of a path, so these are refused: an empty name, the two
    // directory names, and names containing a separator, whether they lead out of the folder or
    // into another one.
    for (auto name : { "", ".", "..", "../escape", "a/b" }) {
        Training record = Level(1);
        record.fileName = name;
        SaveController::SaveFile(record, SaveController::Trainings);
    }
    StoreSandbox::FinishWrites();
    EXPECT_TRUE(StoreSandbox::FileNames(sandbox.Folder("Trainings")).empty());
    // This is where "../escape" would end up when joined to Save/Trainings.
    EXPECT_FALSE(std::filesystem::exists(sandbox.DataDirectory() / "Save" / "escape.data"));
    // One message for each of the five names.
    EXPECT_EQ(sandbox.LinesContaining("not a plain file name").size(), 5u);
}

TEST_F(SaveControllerTest, AFailedWriteIsLoggedOnceAndTheNextSaveRewritesTheFile)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Trainings");
    (void)*SaveController::ApplicationPath;
    // A plain file where the folder should be makes every write into it fail, even for root.
    std::filesystem::remove_all(folder);
    // The path of the folder now belongs to an empty file, so a file cannot be created beneath it
    // and the system reports "Not a directory".
    StoreSandbox::WriteBytes(folder, {});

    Training record = Level(12, true);
    SaveController::SaveFile(record, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    auto failures = sandbox.LinesContaining("12.data");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("cannot write"), std::string::npos) << failures[0];
    EXPECT_NE(failures[0].find("Not a directory"), std::string::npos) << failures[0];
    EXPECT_EQ(sandbox.Lines().back().level, Engine::LogLevel::Error);

    // The obstacle has to go first, since a directory cannot be created where a file of that name
    // exists.
    std::filesystem::remove(folder);
    std::filesystem::create_directories(folder);
    record.isSelected = true;
    SaveController::SaveFile(record, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoredTraining(folder / "12.data"), record);
    // Still the one message of the failure: the successful save adds none.
    EXPECT_EQ(sandbox.LinesContaining("12.data").size(), 1u);
}

TEST_F(SaveControllerTest, DeleteFileRemovesTheRecordsFileOnly)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Trainings");
    Training kept = Level(1);
    Training removed = Level(2);
    SaveController::SaveFile(kept, SaveController::Trainings);
    SaveController::SaveFile(removed, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    // The file is found through the record's name, so the other record in the same folder keeps
    // its file.
    SaveController::DeleteFile(removed, SaveController::Trainings);
    // A record that was never saved: nothing to delete, nothing logged.
    SaveController::DeleteFile(Level(3), SaveController::Trainings);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(folder), std::vector<std::string> { "1.data" });
    EXPECT_TRUE(sandbox.LinesContaining("cannot").empty());

    // A deletion asked for after a save of the same record is carried out after it.
    SaveController::SaveFile(removed, SaveController::Trainings);
    // Queued straight after the save, with no wait between them. If the two jobs changed places,
    // 2.data would be left behind.
    SaveController::DeleteFile(removed, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::FileNames(folder), std::vector<std::string> { "1.data" });
}

TEST_F(SaveControllerTest, WritesLeaveNoTemporaryFilesAndStaleOnesAreCleared)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Trainings");
    (void)*SaveController::ApplicationPath;
    // Left by a writer that is gone (no process has this id), and one of a running writer.
    StoreSandbox::WriteBytes(folder / ".7.data.2147483600-3.tmp", { 1, 2 });
    // A temporary name carries the record's file name, the id of the writing process and a number.
    // Using this test's own process id makes the file look like a write still in progress.
    std::string running = ".8.data." + std::to_string(getpid()) + "-1.tmp";
    StoreSandbox::WriteBytes(folder / running, { 1, 2 });

    Training record = Level(7);
    for (int i = 0; i < 10; ++i)
        SaveController::SaveFile(record, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    (void)SaveController::Deserialize<Training>(SaveController::Trainings);
    // After ten saves and a read, the leftover of the dead process is gone and the running
    // writer's file is kept. It is listed first because a dot sorts before a digit.
    EXPECT_EQ(StoreSandbox::FileNames(folder), (std::vector<std::string> { running, "7.data" }));
}

TEST_F(SaveControllerTest, AFileThatCannotBeOpenedIsKeptAndNeverWrittenOver)
{
    sandbox.UseCatalogue({ 1, 2, 3 });
    auto folder = sandbox.Folder("Trainings");
    (void)*SaveController::ApplicationPath;
    // All flags are set, unlike in the replacement saved further down, so an overwrite would
    // change the bytes.
    auto kept = Encoded(Level(2, true, true, true));
    StoreSandbox::WriteBytes(folder / "2.data", kept);
    // This file opens normally but its content does not decode, which sets the two kinds of
    // failure side by side.
    StoreSandbox::WriteBytes(folder / "3.data", { 0, 1, 0, 0 });
    StoreSandbox::FailReading(folder / "2.data", EACCES);

    auto records = SaveController::Deserialize<Training>(SaveController::Trainings);
    EXPECT_TRUE(records.empty());
    // Only the file whose content is damaged is set aside.
    EXPECT_EQ(StoreSandbox::FileNames(folder), (std::vector<std::string> { "2.data", "3.data.unreadable" }));
    // A held file keeps its name and is remembered, because its content may be perfectly good. The
    // renamed 3.data is not in this list.
    EXPECT_EQ(SaveController::HeldFiles(SaveController::Trainings), std::vector<std::filesystem::path> { folder / "2.data" });
    auto reasons = sandbox.LinesContaining("2.data (cannot open");
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_NE(reasons[0].find("Permission denied"), std::string::npos) << reasons[0];

    // Saves and deletions of that file are refused, logged once for the file; other files are written.
    Training replacement = Level(2);
    for (int i = 0; i < 3; ++i)
        SaveController::SaveFile(replacement, SaveController::Trainings);
    SaveController::DeleteFile(replacement, SaveController::Trainings);
    // The damaged file has been moved out of the way, so the name 3.data is free and can be
    // written normally.
    SaveController::SaveFile(Level(3, true), SaveController::Trainings);
    StoreSandbox::FinishWrites();
    EXPECT_EQ(StoreSandbox::ReadBytes(folder / "2.data"), kept);
    auto refusals = sandbox.LinesContaining("it could not be read when the records were loaded");
    // Three saves and one deletion were refused, yet only one message is logged for the file.
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_NE(refusals[0].find("not writing " + (folder / "2.data").string()), std::string::npos) << refusals[0];
    EXPECT_EQ(StoredTraining(folder / "3.data"), Level(3, true));

    // Once it can be read again, its record is back.
    sandbox.Restart();
    auto again = SaveController::Deserialize<Training>(SaveController::Trainings);
    // The two are the preserved 2.data and the newly written 3.data; the copy that was set aside
    // is not read.
    EXPECT_EQ(again.size(), 2u);
    EXPECT_NE(std::find(again.begin(), again.end(), Level(2, true, true, true)), again.end());
}

TEST_F(SaveControllerTest, AFolderThatRefusesNewFilesStillGetsItsRecordsRewritten)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Trainings");
    Training record = Level(7);
    SaveController::SaveFile(record, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    // Applied only after the first save, so 7.data already exists while no further file, temporary
    // ones included, can be created next to it.
    StoreSandbox::RefuseNewFiles(folder, EACCES);

    for (int i = 0; i < 3; ++i) {
        // isReached goes true, false, true, so each round changes the content and a write that was
        // skipped would show in the comparison.
        record.isReached = i % 2 == 0;
        record.isOpen = true;
        SaveController::SaveFile(record, SaveController::Trainings);
        StoreSandbox::FinishWrites();
        EXPECT_EQ(StoredTraining(folder / "7.data"), record);
    }
    EXPECT_EQ(StoreSandbox::FileNames(folder), std::vector<std::string> { "7.data" });
    // Three rewrites give one message, and none of them counts as a failed write.
    EXPECT_EQ(sandbox.LinesContaining("rewritten in place").size(), 1u);
    EXPECT_TRUE(sandbox.LinesContaining("cannot write").empty());

    // A record without a file there yet still cannot get one.
    SaveController::SaveFile(Level(8), SaveController::Trainings);
    StoreSandbox::FinishWrites();
    // Rewriting in place needs an existing file, so here the failure is reported with its reason.
    auto failures = sandbox.LinesContaining("cannot write " + (folder / "8.data").string());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("Permission denied"), std::string::npos) << failures[0];
}

}
}

namespace Controller::Save {
namespace {

// Makes every new file in `folder` fail to open with the error `*error` while it is not 0.
void FailNewFiles(const std::filesystem::path& folder, const std::atomic<int>& error)
{
    // The error is captured by reference, so a test ends the failures by setting it to 0, and the
    // variable must exist for as long as files are opened through this function. It is atomic
    // because the workers read it while the test changes it.
    Engine::AtomicFile::SetOpenFunction([folder, &error](const std::filesystem::path& path, int flags, mode_t mode) {
        // Only opens that may create a file directly in the folder fail; reading existing files
        // and writing elsewhere go on as usual.
        if (error != 0 && (flags & O_CREAT) && path.parent_path() == folder) {
            errno = error;
            return -1;
        }
        return ::open(path.c_str(), flags, mode);
    });
}

TEST_F(SaveControllerTest, AFailedWriteIsRaisedWithItsReasonAndALaterWriteStoresItsNewestContent)
{
    struct Case {
        int error;
        WriteFailure::Reason reason;
    };
    // A full disk and an exhausted quota are reported as the same reason; a read-only file system,
    // missing permission and an input/output error share the other.
    const Case cases[] = {
        { ENOSPC, WriteFailure::Reason::DiskFull },
        { EDQUOT, WriteFailure::Reason::DiskFull },
        { EROFS, WriteFailure::Reason::NotWritable },
        { EACCES, WriteFailure::Reason::NotWritable },
        { EIO, WriteFailure::Reason::NotWritable },
    };
    auto token = std::make_shared<int>();
    std::vector<WriteFailure> raised;
    // Collects each failure raised, so the tests below can count them as well as look at their
    // content.
    SaveController::OnWriteFailed.Add(token, [&](const WriteFailure& failure) { raised.push_back(failure); });
    for (const auto& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        // Each case begins with an empty folder and a restarted store, so a write still waiting
        // from the previous error cannot affect the counts.
        std::filesystem::remove_all(sandbox.Folder("Trainings"));
        sandbox.Restart();
        sandbox.UseCatalogue({});
        raised.clear();
        auto folder = sandbox.Folder("Trainings");
        (void)*SaveController::ApplicationPath;
        std::atomic<int> error = c.error;
        FailNewFiles(folder, error);

        Training record = Level(4, true);
        SaveController::SaveFile(record, SaveController::Trainings);
        StoreSandbox::FinishWrites();
        // Must hold before the first element is examined. FinishWrites has returned by now, so the
        // failure has been raised.
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0].reason, c.reason);
        EXPECT_EQ(raised[0].file, folder / "4.data");
        EXPECT_NE(raised[0].message.find(std::strerror(c.error)), std::string::npos) << raised[0].message;
        EXPECT_FALSE(std::filesystem::exists(folder / "4.data"));
        // The file is remembered as failed, which is what allows a later write to store it without
        // a new request.
        EXPECT_EQ(RecordWriter::FailedFiles(), std::vector<std::filesystem::path> { folder / "4.data" });

        // Changed again while the folder still fails: the newest content is what waits.
        record.isReached = true;
        SaveController::SaveFile(record, SaveController::Trainings);
        StoreSandbox::FinishWrites();
        // A second failure for the same file is raised again, unlike the messages for held files,
        // which are logged once.
        EXPECT_EQ(raised.size(), 2u);

        // Once writes succeed again, the next write of any record stores it too.
        error = 0;
        // Only level 5 is asked for here. The waiting record of level 4 is stored along with it,
        // including the isReached change made after the first failure.
        SaveController::SaveFile(Level(5), SaveController::Trainings);
        StoreSandbox::FinishWrites();
        EXPECT_EQ(raised.size(), 2u);
        EXPECT_EQ(StoredTraining(folder / "4.data"), record);
        EXPECT_EQ(StoredTraining(folder / "5.data"), Level(5));
        // Once stored, the file is no longer listed as failed, so nothing is left to write again.
        EXPECT_TRUE(RecordWriter::FailedFiles().empty());
    }
}

TEST_F(SaveControllerTest, RecordsSavedInOrderWaitForEachOtherAlsoAcrossAFailure)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Trainings");
    (void)*SaveController::ApplicationPath;
    std::atomic<int> error = ENOSPC;
    FailNewFiles(folder, error);
    Training first = Level(1, true, true);
    Training second = Level(2, true);
    // The position in this array is the order of writing: the second record may only be written
    // once the first is on disk.
    const Serialize* records[] = { &first, &second };
    SaveController::SaveFilesInOrder(records, SaveController::Trainings);
    StoreSandbox::FinishWrites();
    // The first failed, so the second waits for it and is not written either.
    EXPECT_TRUE(StoreSandbox::FileNames(folder).empty());
    // Only the first counts as failed; the second was not attempted and is merely waiting.
    EXPECT_EQ(RecordWriter::FailedFiles(), std::vector<std::filesystem::path> { folder / "1.data" });

    // Written again in order: when the second's write begins, the first is on disk.
    error = 0;
    std::vector<std::string> seen;
    // A record is first written to a temporary file whose name starts with a dot and the record's
    // file name, so the prefix .2.data. marks the start of the second write. Whether 1.data exists
    // is noted at that moment, before any byte of the second is written.
    Engine::AtomicFile::SetOpenFunction([&](const std::filesystem::path& path, int flags, mode_t mode) {
        if (path.filename().string().starts_with(".2.data."))
            seen.push_back(std::filesystem::exists(folder / "1.data") ? "1 written" : "1 missing");
        return ::open(path.c_str(), flags, mode);
    });
    SaveController::RetryFailedWrites();
    StoreSandbox::FinishWrites();
    // The function refers to local variables of this test, so it is taken out again before they go
    // out of scope.
    Engine::AtomicFile::SetOpenFunction({});
    // Exactly one entry, so the second record's temporary file was opened once, and the first was
    // already in place.
    EXPECT_EQ(seen, std::vector<std::string> { "1 written" });
    EXPECT_EQ(StoredTraining(folder / "1.data"), first);
    EXPECT_EQ(StoredTraining(folder / "2.data"), second);
}

TEST_F(SaveControllerTest, AnEntryWithARecordsNameThatIsNoRegularFileIsLoggedAndLeftAlone)
{
    sandbox.UseCatalogue({});
    auto folder = sandbox.Folder("Trainings");
    (void)*SaveController::ApplicationPath;
    // Four kinds of entry carry a record's name: a directory, a FIFO, a link to a directory and a
    // link whose target does not exist. Level 5 is an ordinary record that must still be read
    // among them.
    std::filesystem::create_directories(folder / "1.data");
    ASSERT_EQ(::mkfifo((folder / "2.data").c_str(), 0644), 0);
    std::filesystem::create_directory_symlink(folder / "1.data", folder / "3.data");
    std::filesystem::create_symlink(folder / "nowhere", folder / "4.data");
    SaveController::SaveFile(Level(5, true), SaveController::Trainings);
    StoreSandbox::FinishWrites();

    // Listed without opening (a FIFO opened for reading would wait for a writer here).
    auto records = SaveController::Deserialize<Training>(SaveController::Trainings);
    EXPECT_EQ(records, std::vector<Training> { Level(5, true) });
    for (auto name : { "1.data", "2.data", "3.data", "4.data" }) {
        auto lines = sandbox.LinesContaining("skipped " + (folder / name).string() + ": it has the name of a record file but is not a regular file");
        EXPECT_EQ(lines.size(), 1u) << name;
    }
    // Held files are ones that could not be read but may contain a record; these entries are not
    // of that kind.
    EXPECT_TRUE(SaveController::HeldFiles(SaveController::Trainings).empty()) << "they are no profiles out of reach";

    // Never written over nor deleted: each refusal is logged once.
    for (int level = 1; level <= 4; ++level) {
        // Two saves and a deletion for each of four entries make twelve refused requests, but only
        // four messages.
        SaveController::SaveFile(Level(level, true), SaveController::Trainings);
        SaveController::SaveFile(Level(level, true), SaveController::Trainings);
        SaveController::DeleteFile(Level(level), SaveController::Trainings);
    }
    StoreSandbox::FinishWrites();
    // symlink_status looks at the entry itself. Following the links would show 3.data as a
    // directory and 4.data as missing, and would not reveal whether a link had been replaced.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folder / "1.data")));
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(folder / "2.data")));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(folder / "3.data")));
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(folder / "4.data")));
    EXPECT_EQ(sandbox.LinesContaining("it is not a regular file, and it is left as it is").size(), 4u);
    EXPECT_EQ(StoreSandbox::FileNames(folder), (std::vector<std::string> { "1.data", "2.data", "3.data", "4.data", "5.data" }));
}

TEST_F(SaveControllerTest, AFifoPutInPlaceOfARecordAfterItWasListedIsRefusedWithoutWaiting)
{
    sandbox.UseCatalogue({});
    auto fifo = sandbox.Folder("Trainings") / "6.data";
    (void)*SaveController::ApplicationPath;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Read is called directly, without listing the folder first, as happens when the entry changes
    // in between. No process opens this FIFO for writing, so an ordinary blocking open would keep
    // the test waiting forever.
    auto read = RecordFile::Read(fifo);
    ASSERT_FALSE(read);
    // The refusal is an error value with its reason, so the caller can treat it like any other
    // failed read.
    EXPECT_EQ(read.GetError().message, "cannot read " + fifo.string() + ": it is not a regular file");
}

}
}
