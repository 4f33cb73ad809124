/*
 * Runs the built kelvara-records program as a separate process and checks its exit status, both
 * output streams and the files it leaves. Records are mostly made in this process through the
 * application's own save controllers, or written as raw bytes when they should be damaged. Pending
 * writes must be finished before the program starts, or it would see an incomplete directory. The
 * tests follow data out through dump and export and back in through import, and check that refused
 * or invalid imports leave the target untouched. File locks and special files such as named pipes
 * get the same treatment.
 */
#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/services/DataDirectoryLock.h"
#include "engine/services/DateTime.h"
#include "tests/fixtures/ProgramRun.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Controller::Save {
namespace {

using StoreTest::StoreSandbox;

// The largest backup import reads.
constexpr std::size_t RecordsImportLimit() { return 16 << 20; }

using Outcome = Testing::ProgramOutcome;

// Reads in binary so that the bytes arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string Slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds the path of the program and a sandbox for its data. Run uses the sandbox's data directory,
// RunIn any other one, and MakeRecords fills the sandbox with a known set of six record files.
class RecordsToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("KELVARA_BINARY_DIR");
        program = std::filesystem::path(binary ? binary : ".") / "tools" / "kelvara-records";
        // A fatal failure in SetUp keeps the test body from running, so a program that was not
        // built gives one clear message.
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " is built with the tools (target kelvara-records)";
        // Three levels in the catalogue, of which MakeRecords saves two. The third shows that an
        // unsaved level has no file.
        sandbox.UseCatalogue({ 1, 2, 3 });
    }

    // Adds the sandbox's data directory at the end of the command line. Pass false when the test
    // supplies its own directory or checks how the arguments themselves are handled.
    Outcome Run(std::vector<std::string> arguments, bool withDataDirectory = true)
    {
        if (withDataDirectory) {
            arguments.push_back("--data-dir");
            arguments.push_back(sandbox.DataDirectory().string());
        }
        return Testing::RunProgram(program, std::move(arguments), sandbox.ContentDirectory());
    }

    // Runs the tool on another data directory than the sandbox's.
    Outcome RunIn(const std::filesystem::path& data, std::vector<std::string> arguments)
    {
        arguments.push_back("--data-dir");
        arguments.push_back(data.string());
        return Run(std::move(arguments), false);
    }

    // Every file under `data`/Save by its path below `data`, with its bytes.
    static std::map<std::string, std::vector<std::uint8_t>> SavedFiles(const std::filesystem::path& data)
    {
        std::map<std::string, std::vector<std::uint8_t>> files;
        // With an error code the iterator does not throw for a missing Save folder: the loop is
        // skipped and the map stays empty.
        std::error_code error;
        for (auto& entry : std::filesystem::recursive_directory_iterator(data / "Save", error)) {
            // Keys are relative to `data`, so the maps of two different directories can be
            // compared with ==.
            if (entry.is_regular_file())
                files[std::filesystem::relative(entry.path(), data).string()] = StoreSandbox::ReadBytes(entry.path());
        }
        return files;
    }

    std::filesystem::path WriteText(const std::string& name, const std::string& text)
    {
        auto file = sandbox.ContentDirectory() / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Records as the application leaves them: a profile, three level records (two saved) and
    // results taken on three days, added out of date order.
    void MakeRecords()
    {
        // The clock is fixed before the first save, so no record depends on the real time.
        Engine::DateTime::SetNowOverride(*Engine::DateTime::FromParts(2024, 3, 7, 9, 5));
        SaveUserController::UpdateUserName("Алиса");
        SaveUserController::AddTrainingTime(90.5f);
        SaveUserController::SetCountDown(Core::CountDown::WalkBreath);
        auto& list = *SaveTrainingController::List;
        // Level 1 is marked reached and level 2 open, so their rows differ in dump and export.
        list[0].isReached = true;
        SaveTrainingController::Save(list[0]);
        list[1].isOpen = true;
        SaveTrainingController::Save(list[1]);
        // Added as day 9, 8, 10, so in the controller's list index 1 is the oldest result, while
        // exports sort by date. The names cover non-ASCII text, quotes with a comma, and a leading
        // equals sign.
        for (auto [day, name, value] : { std::tuple { 9, "Хорошо", 41.5f }, { 8, "say \"hi\", then =1+1", 0.1f }, { 10, "=cmd", 3.0f } }) {
            Engine::DateTime::SetNowOverride(*Engine::DateTime::FromParts(2024, 3, day, 8));
            SaveDiagramController::Add(name, value);
        }
        // The program reads the disk, not this process, so the writes have to be completed first.
        StoreSandbox::FinishWrites();
        Engine::DateTime::SetNowOverride(std::nullopt);
    }

    std::filesystem::path program;
    StoreSandbox sandbox;
};

TEST_F(RecordsToolTest, DumpShowsEveryRecordWithItsStoredMembersAndChangesNothing)
{
    MakeRecords();
    // The two bad files fail in different ways: this one is cut off after a few bytes, the one
    // below is a complete user record in the folder for levels.
    StoreSandbox::WriteBytes(sandbox.Folder("Diagram") / "broken.data", { 0, 1, 0, 0, 0 });
    auto profileBytes = SaveUserController::Model->Encode();
    ASSERT_TRUE(profileBytes);
    StoreSandbox::WriteBytes(sandbox.Folder("Trainings") / "9.data", *profileBytes);
    auto before = StoreSandbox::FileNames(sandbox.Folder("Diagram"));

    auto outcome = Run({ "dump" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    auto dump = nlohmann::json::parse(outcome.out);
    // Parsed a second time because nlohmann::json sorts its keys, while ordered_json keeps them as
    // printed.
    auto ordered = nlohmann::ordered_json::parse(outcome.out);
    std::vector<std::string> keys;
    for (auto& [key, value] : ordered.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "Trainings", "User", "Diagram", "unreadable", "setAside" }));

    // Two, not three: 9.data lies in the same folder but goes to the unreadable list.
    ASSERT_EQ(dump["Trainings"].size(), 2u);
    EXPECT_EQ(dump["Trainings"][0], nlohmann::json::parse(R"({"level": 1, "isOpen": true, "isSelected": true,
        "isReached": true, "fileName": "1", "file": "Save/Trainings/1.data"})"));
    ASSERT_EQ(dump["User"].size(), 1u);
    const auto& profile = dump["User"][0];
    EXPECT_EQ(profile["name"], "Алиса");
    EXPECT_EQ(profile["amountTrainingTime"], 90.5);
    // The enumeration is dumped as its number; WalkBreath is 2.
    EXPECT_EQ(profile["countDown"], 2);
    EXPECT_EQ(profile["trainingDay"], 1);
    EXPECT_EQ(profile["file"], "Save/User/" + SaveUserController::Model->fileName + ".data");
    ASSERT_EQ(dump["Diagram"].size(), 3u);
    bool sawShortFloat = false;
    // Floats are printed in their shortest form. Widened to double, 0.1f would read 0.10000000149
    // and fail this comparison.
    for (auto& entry : dump["Diagram"])
        sawShortFloat |= entry["value"] == 0.1;
    EXPECT_TRUE(sawShortFloat) << "0.1f is dumped as 0.1";

    ASSERT_EQ(dump["unreadable"].size(), 2u);
    // Unreadable files come in the order of the kinds, so the one in Trainings precedes the one in
    // Diagram.
    EXPECT_EQ(dump["unreadable"][0]["file"], "Save/Trainings/9.data");
    EXPECT_EQ(dump["unreadable"][1]["file"], "Save/Diagram/broken.data");
    EXPECT_FALSE(dump["unreadable"][0]["error"].get<std::string>().empty());
    // Dump only reads: the broken file is neither renamed nor removed.
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Diagram")), before);
}

TEST_F(RecordsToolTest, ANewProfileDumpsItsAbsentNameAsNull)
{
    (void)*SaveUserController::Model;
    // Reading the model above is enough to create the profile, whose file must reach the disk
    // before the dump.
    StoreSandbox::FinishWrites();
    auto outcome = Run({ "dump" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    auto dump = nlohmann::json::parse(outcome.out);
    ASSERT_EQ(dump["User"].size(), 1u);
    EXPECT_TRUE(dump["User"][0]["name"].is_null());
    EXPECT_TRUE(dump["Trainings"].empty());
}

TEST_F(RecordsToolTest, CheckNamesTheUnreadableFilesAndExitsOne)
{
    // Covers the plural for zero, then the singular for one, before the larger counts.
    EXPECT_EQ(Run({ "check" }).out, "0 record files, 0 unreadable\n");
    (void)*SaveUserController::Model;
    StoreSandbox::FinishWrites();
    EXPECT_EQ(Run({ "check" }).out, "1 record file, 0 unreadable\n");

    MakeRecords();
    auto clean = Run({ "check" });
    EXPECT_EQ(clean.status, 0) << clean.out;
    // Two levels, one profile and three results. The profile from above is updated, not joined by
    // a second one.
    EXPECT_EQ(clean.out, "6 record files, 0 unreadable\n");

    // A single zero byte is not a complete record, so the level saved before becomes unreadable.
    StoreSandbox::WriteBytes(sandbox.Folder("Trainings") / "2.data", { 0 });
    auto damaged = Run({ "check" });
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("unreadable: Save/Trainings/2.data: "), std::string::npos) << damaged.out;

    // What the application set aside is shown, but no longer fails the check.
    sandbox.Restart();
    (void)*SaveTrainingController::List;
    // After the restart, reading the list makes the application rename the damaged file to end in
    // ".unreadable". Check still mentions it, but exits with 0.
    auto setAside = Run({ "check" });
    EXPECT_EQ(setAside.status, 0) << setAside.out;
    EXPECT_NE(setAside.out.find("set aside earlier: Save/Trainings/2.data.unreadable"), std::string::npos) << setAside.out;
}

// Splits on line feeds. The final one adds no empty element, so the size equals the number of
// printed lines; a line feed inside a quoted field would split it too.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(RecordsToolTest, CsvExportGivesOneTablePerKindWithAHeader)
{
    // A kind without records is no error: the table then consists of its header alone.
    auto empty = Run({ "export", "--format", "csv", "--kind", "diagram" });
    ASSERT_EQ(empty.status, 0) << empty.err;
    EXPECT_EQ(empty.out, "date,value,name,fileName,file,dateText\n");

    MakeRecords();
    auto levels = Run({ "export", "--format", "csv", "--kind", "trainings" });
    ASSERT_EQ(levels.status, 0) << levels.err;
    // The third level was never saved, so it has no row.
    EXPECT_EQ(Lines(levels.out), (std::vector<std::string> { "level,isOpen,isSelected,isReached,fileName,file", "1,true,true,true,1,Save/Trainings/1.data", "2,true,false,false,2,Save/Trainings/2.data" }));

    auto results = Run({ "export", "--format", "csv", "--kind", "diagram" });
    ASSERT_EQ(results.status, 0) << results.err;
    auto lines = Lines(results.out);
    ASSERT_EQ(lines.size(), 4u) << results.out;
    // The date column holds the raw DateTime number and the last column its readable form; this
    // gives the number for eight o'clock on a day.
    auto ticks = [](int day) { return std::to_string(*Engine::DateTime::FromParts(2024, 3, day, 8)); };
    auto& list = SaveDiagramController::List;
    // The file names are random, so they are looked up in the controller's list. Its indices
    // follow the order of adding: 0 is day 9, 1 is day 8, 2 is day 10.
    auto names = [&](std::size_t i) { return list[i].fileName + ",Save/Diagram/" + list[i].fileName + ".data"; };
    // By date, quoted where a field holds a quote or a comma, and text a spreadsheet would run as
    // a formula defused.
    EXPECT_EQ(lines[1], ticks(8) + ",0.1,\"say \"\"hi\"\", then =1+1\"," + names(1) + ",2024-03-08 08:00:00");
    EXPECT_EQ(lines[2], ticks(9) + ",41.5,Хорошо," + names(0) + ",2024-03-09 08:00:00");
    // An apostrophe goes in front of a field that begins with an equals sign. The "=1+1" inside
    // the earlier name stands after other text and stays as it is.
    EXPECT_EQ(lines[3], ticks(10) + ",3,'=cmd," + names(2) + ",2024-03-10 08:00:00");

    auto profile = Run({ "export", "--format", "csv", "--kind", "user" });
    ASSERT_EQ(profile.status, 0) << profile.err;
    const User& user = *SaveUserController::Model;
    // Both dates of this profile are 0, so their text columns are empty and the row ends in two
    // commas.
    EXPECT_EQ(Lines(profile.out), (std::vector<std::string> { "lastSession,isLevelUpdate,installDay,amountTrainingTime,trainingDay,experience,trainingCount,countDown,"
                                                              "isTrainingDaysUpdate,isTip,name,fileName,file,installDayText,lastSessionText",
                                      "0,false,0,90.5,1,0,0,2,false,false,Алиса," + user.fileName + ",Save/User/" + user.fileName + ".data,," }));
}

TEST_F(RecordsToolTest, JsonExportGoesToTheOutputFile)
{
    MakeRecords();
    auto target = sandbox.ContentDirectory() / "backup.json";
    auto outcome = Run({ "export", "--format", "json", "--out", target.string() });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // With --out the records go to the file, and standard output carries only this summary.
    EXPECT_EQ(outcome.out, "kelvara-records: wrote 6 records to " + target.string() + "\n");
    auto ordered = nlohmann::ordered_json::parse(Slurp(target));
    std::vector<std::string> keys;
    for (auto& [key, value] : ordered.items())
        keys.push_back(key);
    // The record lists carry the names dump gives them.
    EXPECT_EQ(keys, (std::vector<std::string> { "Trainings", "User", "Diagram", "unreadable" }));
    auto backup = nlohmann::json::parse(Slurp(target));
    ASSERT_EQ(backup["User"].size(), 1u);
    EXPECT_EQ(backup["User"][0]["installDayText"], nullptr);
    EXPECT_EQ(backup["Trainings"].size(), 2u);
    ASSERT_EQ(backup["Diagram"].size(), 3u);
    // Results are exported by date, so day 8 comes first although it was added second.
    EXPECT_EQ(backup["Diagram"][0]["dateText"], "2024-03-08 08:00:00");
    // JSON keeps the name as stored; the apostrophe belongs to the CSV form only, which lets a
    // backup restore the exact text.
    EXPECT_EQ(backup["Diagram"][2]["name"], "=cmd");
    EXPECT_TRUE(backup["unreadable"].empty());

    // A table counts the records of its kind; an unreadable file is not counted.
    StoreSandbox::WriteBytes(sandbox.Folder("Diagram") / "broken.data", { 0, 1, 0, 0, 0 });
    struct Table {
        std::string kind;
        std::size_t rows;
        std::string said;
    };
    // The damaged result lies in the folder while these tables are written, yet the diagram table
    // still reports and holds three records.
    for (const auto& test : { Table { "trainings", 2, "2 records" }, Table { "user", 1, "1 record" }, Table { "diagram", 3, "3 records" } }) {
        auto table = sandbox.ContentDirectory() / (test.kind + ".csv");
        auto written = Run({ "export", "--format", "csv", "--kind", test.kind, "--out", table.string() });
        EXPECT_EQ(written.status, 0) << written.err;
        EXPECT_EQ(written.out, "kelvara-records: wrote " + test.said + " to " + table.string() + "\n");
        // One line more than the records, for the header.
        EXPECT_EQ(Lines(Slurp(table)).size(), 1 + test.rows) << test.kind;
    }
}

TEST_F(RecordsToolTest, ImportRestoresAnExportByteForByteAndReplacesOnlyWithForce)
{
    MakeRecords();
    auto backup = sandbox.ContentDirectory() / "backup.json";
    ASSERT_EQ(Run({ "export", "--format", "json", "--out", backup.string() }).status, 0);
    auto original = SavedFiles(sandbox.DataDirectory());
    // Guards the comparisons below: an empty map would make them pass without proving anything.
    ASSERT_EQ(original.size(), 6u);
    auto dump = Run({ "dump" });

    // Into an empty data directory, and into one the application has not made yet.
    auto empty = sandbox.ContentDirectory() / "empty";
    std::filesystem::create_directories(empty);
    // The second target lacks two levels of folders, which import has to create itself.
    for (const auto& target : { empty, sandbox.ContentDirectory() / "new" / "data" }) {
        auto imported = RunIn(target, { "import", backup.string() });
        ASSERT_EQ(imported.status, 0) << imported.err;
        EXPECT_EQ(imported.out, "imported 6 record files into " + target.string() + "\n");
        EXPECT_EQ(SavedFiles(target), original) << "the files the application wrote, byte for byte";
        // The dumps match as text because they give file paths relative to the data directory.
        EXPECT_EQ(RunIn(target, { "dump" }).out, dump.out);
    }

    // Another machine's start left a profile of its own, and a level changed since.
    User stray("0f6b9ad4-5c8e-4d2e-9a51-6c3f0e1d2b7a");
    // A profile the backup does not know. Writing the backup's files over the folder would leave
    // it in place, so the forced import has to remove it.
    StoreSandbox::WriteBytes(empty / "Save/User" / (stray.fileName + ".data"), *stray.Encode());
    Training changed("1");
    changed.level = 1;
    // This overwrites the restored level 1, while the stray profile adds a file: 6 + 1 makes the 7
    // files that the refusal counts.
    StoreSandbox::WriteBytes(empty / "Save/Trainings/1.data", *changed.Encode());
    auto before = SavedFiles(empty);

    auto refused = RunIn(empty, { "import", backup.string() });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kelvara-records: " + empty.string() + " already holds 7 record files; import replaces them only with --force, and nothing was written\n");
    EXPECT_EQ(SavedFiles(empty), before);

    auto forced = RunIn(empty, { "import", backup.string(), "--force" });
    ASSERT_EQ(forced.status, 0) << forced.err;
    // The two numbers differ on purpose: six files come from the backup, and seven were there
    // before it.
    EXPECT_EQ(forced.out, "imported 6 record files into " + empty.string() + ", replacing 7 record files\n");
    EXPECT_EQ(SavedFiles(empty), original) << "the stray profile is gone, the level restored";
}

// The own patterns live in one JSON file beside the Save folder, not among the record files. They
// must travel with a backup, obey the same --force rule and be validated before anything is
// written.
TEST_F(RecordsToolTest, TheOwnPatternsGoWithTheRecordsIntoABackupAndBack)
{
    MakeRecords();
    const std::string patterns = R"({"format": "kelvara-patterns", "version": 1, "chosen": 1, "patterns": [
        {"name": "Box", "inhale": 4, "holdIn": 4, "exhale": 4, "holdOut": 4, "repetitions": 10},
        {"name": "Ровное", "inhale": 5.5, "holdIn": 0, "exhale": 5.5, "holdOut": 0, "minutes": 5}]})";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program starts.
    std::ofstream(sandbox.DataDirectory() / "OwnPatterns.json") << patterns;
    auto dump = Run({ "dump" });
    ASSERT_EQ(dump.status, 0) << dump.err;
    // Compared as parsed JSON, so spacing does not matter but the contents must match.
    EXPECT_EQ(nlohmann::json::parse(dump.out)["Patterns"], nlohmann::json::parse(patterns));
    auto backup = sandbox.ContentDirectory() / "backup.json";
    ASSERT_EQ(Run({ "export", "--format", "json", "--out", backup.string() }).status, 0);

    auto target = sandbox.ContentDirectory() / "target";
    auto imported = RunIn(target, { "import", backup.string() });
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "imported 6 record files and the own patterns into " + target.string() + "\n");
    EXPECT_EQ(nlohmann::json::parse(Slurp(target / "OwnPatterns.json")), nlohmann::json::parse(patterns));
    // Patterns made on this machine since are replaced only with --force.
    std::filesystem::remove_all(target / "Save");
    std::ofstream(target / "OwnPatterns.json") << R"({"format": "kelvara-patterns", "version": 1, "patterns": []})";
    auto refused = RunIn(target, { "import", backup.string() });
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "kelvara-records: " + target.string() + " already holds own patterns; import replaces them only with --force, and nothing was written\n");
    // The refusal comes before the first write: the Save folder is not created again.
    EXPECT_FALSE(std::filesystem::exists(target / "Save"));
    ASSERT_EQ(RunIn(target, { "import", backup.string(), "--force" }).status, 0);
    EXPECT_EQ(nlohmann::json::parse(Slurp(target / "OwnPatterns.json")), nlohmann::json::parse(patterns));

    // A backup's patterns are checked as the application reads them.
    auto bad = nlohmann::ordered_json::parse(Slurp(backup));
    // One second above the permitted 30. The error names the list and the index, which lets a user
    // find the entry in a long backup.
    bad["Patterns"]["patterns"][0]["inhale"] = 31;
    auto file = WriteText("bad.json", bad.dump());
    auto other = sandbox.ContentDirectory() / "other";
    auto outcome = RunIn(other, { "import", file.string() });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find(": Patterns: patterns[0]: the inhale is not 1 to 30 s; nothing was written"), std::string::npos) << outcome.err;
    EXPECT_FALSE(std::filesystem::exists(other / "OwnPatterns.json"));

    // A damaged patterns file is named by check and left as it is.
    std::ofstream(sandbox.DataDirectory() / "OwnPatterns.json") << "{";
    auto checked = Run({ "check" });
    // A damaged patterns file makes check fail just as a damaged record does.
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.out.find("unreadable: OwnPatterns.json: not JSON"), std::string::npos) << checked.out;
    EXPECT_EQ(Slurp(sandbox.DataDirectory() / "OwnPatterns.json"), "{");
}

// Feeds import one broken backup after another and expects the same from each: status 1, a single
// line that names the file and the fault, and an untouched target. Most cases start from a real
// export and change one member, so nothing else in the backup can be the cause.
TEST_F(RecordsToolTest, ABadBackupWritesNothingAndSaysWhatIsWrong)
{
    MakeRecords();
    auto exported = Run({ "export", "--format", "json" });
    ASSERT_EQ(exported.status, 0) << exported.err;
    const auto good = nlohmann::ordered_json::parse(exported.out);
    using Change = std::function<void(nlohmann::ordered_json&)>;
    struct Case {
        std::string text;
        std::string message;
    };
    // Works on a copy of the export, so the cases stay independent of each other.
    auto changed = [&](const Change& change) {
        auto backup = good;
        change(backup);
        return backup.dump();
    };
    std::string resultName = good["Diagram"][1]["fileName"];
    // The cases go from text that does not parse, through missing or mistyped lists, to single
    // members. Some sit just past a limit: 2147483648 is one above the largest 32-bit integer,
    // 1e39 exceeds the largest float, about 3.4e38, and the last text is one byte over the size
    // limit. Others guard the disk: a file name with "../", and two records that would share one
    // file.
    const std::vector<Case> cases = {
        { "", "not JSON: parse error at line 1, column 1" },
        { exported.out.substr(0, exported.out.size() / 2), "not JSON: parse error" },
        { "{\"Trainings\": [], \"User\": []", "not JSON: parse error" },
        { std::string(100000, '['), "not JSON: parse error" },
        { "[]", "needs a JSON object with the lists \"Trainings\", \"User\" and \"Diagram\"" },
        { R"({"Trainings": [], "User": []})", "needs a list \"Diagram\" of records" },
        { R"({"Trainings": {}, "User": [], "Diagram": []})", "needs a list \"Trainings\" of records" },
        { changed([](auto& b) { b["Trainings"][1]["level"] = 1.5; }), "Trainings[1]: \"level\" needs a whole number from -2147483648 to 2147483647, not 1.5" },
        { changed([](auto& b) { b["Trainings"][0]["level"] = 2147483648LL; }), "Trainings[0]: \"level\" needs a whole number" },
        { changed([](auto& b) { b["Trainings"][0]["isOpen"] = 1; }), "Trainings[0]: \"isOpen\" needs true or false, not 1" },
        { changed([](auto& b) { b["Trainings"][0]["fileName"] = "7"; }), "Trainings[0]: \"fileName\" needs to be the level, \"1\", not \"7\"" },
        { changed([](auto& b) { b["Trainings"][0] = 5; }), "Trainings[0]: needs an object of members, not 5" },
        { changed([](auto& b) { b["User"][0].erase("experience"); }), "User[0]: has no \"experience\"" },
        { changed([](auto& b) { b["User"][0]["amountTrainingTime"] = 1e39; }), "User[0]: \"amountTrainingTime\" needs a number that fits a 32-bit float" },
        { changed([](auto& b) { b["User"][0]["lastSession"] = "today"; }), "User[0]: \"lastSession\" needs a whole number" },
        { changed([](auto& b) { b["User"][0]["countDown"] = nullptr; }), "User[0]: \"countDown\" needs a whole number" },
        { changed([](auto& b) { b["Diagram"][2]["name"] = 5; }), "Diagram[2]: \"name\" needs a text or null, not 5" },
        { changed([](auto& b) { b["Diagram"][2]["fileName"] = "../../escape"; }), "Diagram[2]: " },
        { changed([](auto& b) { b["Diagram"][2]["fileName"] = b["Diagram"][0]["fileName"]; }), "Diagram[2]: a second record for Save/Diagram/" },
        { changed([](auto& b) { b["Diagram"][0]["name"] = std::string(RecordFile::MAX_SIZE, 'x'); }), "Diagram[0]: larger than any record the application reads" },
        { std::string(RecordsImportLimit() + 1, ' '), "larger than 16 MB" },
    };
    auto target = sandbox.ContentDirectory() / "target";
    std::filesystem::create_directories(target);
    for (const auto& test : cases) {
        auto file = WriteText("bad.json", test.text);
        auto outcome = RunIn(target, { "import", file.string() });
        // Cut short for failure messages, since some of the texts are very large.
        std::string shown = test.text.substr(0, 80);
        EXPECT_EQ(outcome.status, 1) << shown;
        EXPECT_TRUE(outcome.err.starts_with("kelvara-records: cannot import " + file.string() + ": ")) << outcome.err;
        // Only part of the message is compared, because some expected texts stop before a detail
        // such as the parse position.
        EXPECT_NE(outcome.err.find(test.message), std::string::npos) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with("; nothing was written\n")) << outcome.err;
        // One line feed in total: the message stays on one line even for parser errors.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        // The target must be completely empty, so not even a folder may be created before the
        // backup has been checked in full.
        EXPECT_TRUE(std::filesystem::is_empty(target)) << shown;
    }
    // A missing backup also exits with 1, and the message carries the system's own reason.
    auto missing = RunIn(target, { "import", (sandbox.ContentDirectory() / "absent.json").string() });
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "kelvara-records: cannot import " + (sandbox.ContentDirectory() / "absent.json").string() + ": No such file or directory; nothing was written\n");
}

TEST_F(RecordsToolTest, AnImportThatCannotWriteAFileStopsAndSaysWhere)
{
    MakeRecords();
    auto backup = sandbox.ContentDirectory() / "backup.json";
    ASSERT_EQ(Run({ "export", "--format", "json", "--out", backup.string() }).status, 0);
    // A folder where the first result's file goes cannot be replaced by a file.
    auto target = sandbox.ContentDirectory() / "target";
    // List index 1 is the oldest result and therefore the first in the backup, which is sorted by
    // date.
    auto blocked = target / "Save/Diagram" / (SaveDiagramController::List[1].fileName + ".data");
    std::filesystem::create_directories(blocked);

    auto outcome = RunIn(target, { "import", backup.string() });
    // Status 2 sets a failed write apart from a rejected backup, which gives 1. Files may already
    // be written by now, so the message says to repeat the import with --force rather than that
    // nothing was written.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(blocked.string()), std::string::npos) << outcome.err;
    EXPECT_TRUE(outcome.err.ends_with("; the import stopped there, run it again with --force\n")) << outcome.err;
    EXPECT_TRUE(outcome.out.empty());
}

// Covers the command line itself: unknown words, missing values and options that belong to another
// command exit with 2 and point to the help. A well-formed command on a missing data directory
// exits with 1 and its own message.
TEST_F(RecordsToolTest, WrongUseExitsTwoWithOneLineThatPointsToTheHelp)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        { {}, "no command given" },
        { { "frobnicate" }, "unknown command 'frobnicate'" },
        { { "dump", "--bogus" }, "unknown option '--bogus'" },
        { { "dump", "extra" }, "unexpected argument 'extra'" },
        { { "export" }, "export needs --format csv or --format json" },
        { { "export", "--format", "xml" }, "export needs --format csv or --format json" },
        { { "dump", "--format", "csv" }, "--format and --out belong to export" },
        { { "dump", "--data-dir" }, "--data-dir needs a value" },
        { { "dump", "--data-dir", "" }, "--data-dir needs a value" },
        { { "export", "--format", "csv" }, "export --format csv needs --kind trainings, user or diagram" },
        { { "export", "--format", "csv", "--kind", "levels" }, "--kind is trainings, user or diagram, not 'levels'" },
        { { "export", "--format", "json", "--kind", "user" }, "--kind belongs to export --format csv" },
        { { "import" }, "import needs the FILE.json to read" },
        { { "import", "a.json", "b.json" }, "unexpected argument 'b.json'" },
        { { "check", "--force" }, "--force belongs to import" },
        { { "add-result" }, "add-result needs a value in seconds" },
    };
    for (const auto& test : cases) {
        // No data directory is added, as it would change the arguments under test, such as a
        // --data-dir without a value.
        auto outcome = Run(test.arguments, false);
        EXPECT_EQ(outcome.status, 2) << testing::PrintToString(test.arguments);
        EXPECT_EQ(outcome.err, "kelvara-records: " + test.message + "; try kelvara-records --help\n")
            << testing::PrintToString(test.arguments);
        EXPECT_TRUE(outcome.out.empty()) << testing::PrintToString(test.arguments);
    }
    auto nowhere = sandbox.DataDirectory() / "nowhere";
    for (const char* command : { "dump", "export", "check" }) {
        std::vector<std::string> arguments { command };
        // Export checks its options first; without a format it would fail for that reason and
        // never look at the directory.
        if (arguments[0] == "export")
            arguments.insert(arguments.end(), { "--format", "json" });
        auto missing = RunIn(nowhere, arguments);
        EXPECT_EQ(missing.status, 1) << command;
        EXPECT_EQ(missing.err, "kelvara-records: no data directory at " + nowhere.string() + "\n") << command;
        EXPECT_TRUE(missing.out.empty()) << command;
    }
    auto file = WriteText("plain-file", "");
    auto notDirectory = RunIn(file, { "dump" });
    // A path that exists but is a file counts as wrong use, unlike a directory that is missing.
    EXPECT_EQ(notDirectory.status, 2);
    EXPECT_EQ(notDirectory.err, "kelvara-records: " + file.string() + " is not a directory\n");

    // Help and version need no data directory and print to standard output with status 0.
    auto help = Run({ "--help" }, false);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: kelvara-records")) << help.out;
    auto version = Run({ "--version" }, false);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("kelvara-records ") + KELVARA_VERSION + "\n");
}

// The program writes the entry and the application's controller then reads it, which proves that
// both agree on the record format and on how the date is stored.
TEST_F(RecordsToolTest, AddResultWritesOneHistoryEntryTheApplicationReads)
{
    auto added = Run({ "add-result", "12.5", "--name", "Хорошо", "--date", "2026-03-01 09:30" });
    ASSERT_EQ(added.status, 0) << added.err;
    auto files = StoreSandbox::FileNames(sandbox.Folder("Diagram"));
    ASSERT_EQ(files.size(), 1u);
    // The date is given without seconds and confirmed with them, as 09:30:00.
    EXPECT_EQ(added.out, "kelvara-records: wrote a result of 12.5 s, \"Хорошо\", 2026-03-01 09:30:00, to Save/Diagram/" + files[0] + "\n");
    auto refused = Run({ "add-result", "many" });
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("'many' is not a number of seconds"), std::string::npos) << refused.err;
    // Still one entry: the refused call above wrote nothing. The list is first read here, after
    // the program has finished.
    ASSERT_EQ(SaveDiagramController::List->size(), 1u);
    auto& entry = SaveDiagramController::List->front();
    EXPECT_EQ(entry.value, 12.5f);
    EXPECT_EQ(entry.name, "Хорошо");
    EXPECT_EQ(entry.date, *Engine::DateTime::FromParts(2026, 3, 1, 9, 30));
}

// Holds the data directory's lock in this process, as a running application does, and expects the
// writing commands to refuse and the reading ones to work. Once the lock is released, the same
// import succeeds.
TEST_F(RecordsToolTest, WritingIsRefusedWhileAnotherCopyHoldsTheDataDirectoryAndReadingIsNot)
{
    MakeRecords();
    auto backup = sandbox.ContentDirectory() / "backup.json";
    ASSERT_EQ(Run({ "export", "--format", "json", "--out", backup.string() }).status, 0);
    auto data = sandbox.DataDirectory();
    auto before = SavedFiles(data);
    std::string running = "Kelvara is already running with the data directory " + data.string();

    {
        // As a running application holds it: two locks of one directory exclude each other even
        // within one process.
        auto held = Engine::DataDirectoryLock::Acquire(data);
        ASSERT_TRUE(held) << held.GetError().message;
        struct Case {
            std::filesystem::path program;
            std::vector<std::string> arguments;
            std::string err;
        };
        // A second program from the same folder that also writes to the data directory and so has
        // to respect the lock.
        auto saveLoop = program.parent_path() / "kelvara-save-loop";
        // Each case brings its complete command line, since the save loop takes the directory as a
        // plain argument. The messages start alike and differ in the advice at the end.
        const std::vector<Case> writers = {
            { program, { "import", backup.string(), "--force", "--data-dir", data.string() }, "kelvara-records: " + running + "; close it before importing\n" },
            { program, { "add-result", "30", "--data-dir", data.string() }, "kelvara-records: " + running + "; close it before adding a result\n" },
            { saveLoop, { data.string() }, "kelvara-save-loop: " + running + "\n" },
        };
        for (const auto& test : writers) {
            auto outcome = Testing::RunProgram(test.program, test.arguments, sandbox.ContentDirectory());
            EXPECT_EQ(outcome.status, 1) << testing::PrintToString(test.arguments);
            EXPECT_EQ(outcome.err, test.err);
            EXPECT_TRUE(outcome.out.empty()) << outcome.out;
        }
        // Compares the bytes of each saved file, so even a refused import with --force must not
        // have touched one.
        EXPECT_EQ(SavedFiles(data), before);

        // Reading needs no lock, so these commands give normal output while it is held.
        for (std::vector<std::string> reader : { std::vector<std::string> { "dump" }, { "check" }, { "export", "--format", "json" },
                 { "export", "--format", "csv", "--kind", "diagram" } }) {
            auto outcome = Run(reader);
            EXPECT_EQ(outcome.status, 0) << testing::PrintToString(reader) << outcome.err;
            EXPECT_FALSE(outcome.out.empty()) << testing::PrintToString(reader);
        }
    }

    // Released, as when the application ends (or is killed): the import goes ahead.
    auto imported = Run({ "import", backup.string(), "--force" });
    EXPECT_EQ(imported.status, 0) << imported.err;
    // The backup was made from these very records, so replacing them yields identical bytes.
    EXPECT_EQ(SavedFiles(data), before);
}

// Kinds of files that are not records but may stand where one should: each is reported, none is
// opened in a way that could wait.
struct Misplaced {
    // Describes one way to put something other than a regular file at a path: a name for the
    // trace, the function that creates it, and the words the program must use for it.
    std::string name;
    std::function<void(const std::filesystem::path& file)> make;
    std::string error;
};

std::vector<Misplaced> MisplacedFiles()
{
    // The links are described by what they lead to, so the program has to tell a link apart from
    // its target. A link to the parent folder serves as the link to a folder, and "gone" is never
    // created.
    return {
        { "a folder", [](auto& file) { std::filesystem::create_directory(file); }, "a folder, not a file" },
        { "a named pipe", [](auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); }, "a named pipe, not a file" },
        { "a link to a device", [](auto& file) { std::filesystem::create_symlink("/dev/null", file); }, "a link to a device, not a file" },
        { "a link to a folder", [](auto& file) { std::filesystem::create_directory_symlink(file.parent_path(), file); }, "a link to a folder, not a file" },
        { "a dangling link", [](auto& file) { std::filesystem::create_symlink(file.parent_path() / "gone", file); }, "a link to nothing, not a file" },
    };
}

TEST_F(RecordsToolTest, ARecordThatIsNotARegularFileIsReportedUnreadable)
{
    MakeRecords();
    for (const auto& test : MisplacedFiles()) {
        SCOPED_TRACE(test.name);
        // Run for each kind, as the records of each lie in a folder of their own.
        for (std::string kind : { "Trainings", "User", "Diagram" }) {
            auto file = sandbox.Folder(kind) / "misplaced.data";
            test.make(file);
            std::string relative = "Save/" + kind + "/misplaced.data";

            auto check = Run({ "check" });
            EXPECT_EQ(check.status, 1) << check.out;
            EXPECT_NE(check.out.find("unreadable: " + relative + ": " + test.error + "\n"), std::string::npos) << check.out;
            // The misplaced entry is counted as a record file: the six real ones plus this one
            // make 7.
            EXPECT_TRUE(check.out.ends_with("7 record files, 1 unreadable\n")) << check.out;

            auto dump = Run({ "dump" });
            ASSERT_EQ(dump.status, 0) << dump.err;
            auto exported = Run({ "export", "--format", "json" });
            ASSERT_EQ(exported.status, 0) << exported.err;
            // Export succeeds without the entry, but reports on the error stream what it left out,
            // so the gap does not go unnoticed.
            EXPECT_NE(exported.err.find("left out the unreadable " + relative + ": " + test.error), std::string::npos) << exported.err;
            // Dump and export have to list the same entry in the same form, and keep the six
            // readable records.
            for (const auto& listed : { nlohmann::json::parse(dump.out), nlohmann::json::parse(exported.out) }) {
                EXPECT_EQ(listed["unreadable"], nlohmann::json::parse(R"([{"file": ")" + relative + R"(", "error": ")" + test.error + R"("}])"));
                EXPECT_EQ(listed["Trainings"].size() + listed["User"].size() + listed["Diagram"].size(), 6u);
            }
            // Frees the name for the next kind and keeps the count of unreadable files at one. For
            // a link, remove deletes the link and not what it points to.
            std::filesystem::remove(file);
        }
    }
}

// A writer that waits on a named pipe for as long as a test runs, so that a program that opened
// the pipe for reading and waited would get its end of file instead of waiting forever.
class PipeWriter {
public:
    explicit PipeWriter(std::filesystem::path pipe)
        : pipe(std::move(pipe))
    {
        // The parameter hides the member of the same name and has been moved from, hence
        // `this->pipe`. The thread starts in the body, after the members it reads have been set
        // up.
        writer = std::thread([this] {
            while (!stop) {
                // Opening a pipe for writing blocks until someone opens it for reading. Closing it
                // straight away gives that reader its end of file, and the loop then waits for the
                // next one.
                int fd = ::open(this->pipe.c_str(), O_WRONLY);
                // A pipe that cannot be opened ends the thread, which avoids a busy loop.
                if (fd < 0)
                    return;
                ::close(fd);
            }
        });
    }
    ~PipeWriter()
    {
        // Set before the pipe is opened below, so that the released writer sees it at its next
        // loop test and ends.
        stop = true;
        // A reading end opened without waiting lets the writer's open return.
        int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
        // Joined while the reading end is still open. A writer that reaches its open only now
        // finds a reader and returns, where after an early close it could block for good.
        writer.join();
        // The descriptor is negative when the pipe could not be opened, for example because it no
        // longer exists.
        if (fd >= 0)
            ::close(fd);
    }

private:
    std::filesystem::path pipe;
    // Atomic because the destructor sets it on one thread while the writer reads it on another.
    std::atomic<bool> stop { false };
    std::thread writer;
};

// Import has to look at the kind of file before reading it: a pipe could block, and /dev/zero
// never ends. Each case must fail with status 2, name what it found and create nothing.
TEST_F(RecordsToolTest, ImportReadsOnlyARegularFile)
{
    auto content = sandbox.ContentDirectory();
    auto pipe = content / "backup.pipe";
    // Created before the writer starts, whose open does not create a file and would end the thread
    // at once.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    // Destroyed at the end of the test body, before the fixture's sandbox, so the pipe is still
    // there when the destructor opens it.
    PipeWriter waiting(pipe);
    std::filesystem::create_directory(content / "folder.json");
    std::filesystem::create_symlink(pipe, content / "pipe-link.json");
    std::filesystem::create_symlink(content / "gone.json", content / "dangling.json");
    struct Case {
        std::filesystem::path file;
        std::string error;
    };
    // /dev/null reads as an empty file, so without a check of its kind it would be reported as bad
    // JSON. The dangling link exits with 2 like the others here, while a path with nothing at it
    // exits with 1.
    const std::vector<Case> cases = {
        { pipe, "a named pipe, not a file" },
        { content / "pipe-link.json", "a link to a named pipe, not a file" },
        { content / "folder.json", "a folder, not a file" },
        { "/dev/zero", "a device, not a file" },
        { "/dev/null", "a device, not a file" },
        { content / "dangling.json", "a link to nothing, not a file" },
    };
    auto target = content / "target";
    for (const auto& test : cases) {
        auto outcome = RunIn(target, { "import", test.file.string() });
        EXPECT_EQ(outcome.status, 2) << test.file;
        EXPECT_EQ(outcome.err, "kelvara-records: cannot import " + test.file.string() + ": " + test.error + "; nothing was written\n");
        EXPECT_TRUE(outcome.out.empty()) << outcome.out;
        // The target directory did not exist before, and a refused import must not create it.
        EXPECT_FALSE(std::filesystem::exists(target)) << test.file;
    }
}

}
}
