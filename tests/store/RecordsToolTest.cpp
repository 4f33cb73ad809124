#include "app/store/SaveController.h"
#include "app/store/SaveDiagramController.h"
#include "app/store/SaveTrainingController.h"
#include "app/store/SaveUserController.h"
#include "engine/services/DateTime.h"
#include "tests/store/StoreSandbox.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Controller::Save {
namespace {

using StoreTest::StoreSandbox;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class RecordsToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* binary = std::getenv("KELVARA_BINARY_DIR");
        program = std::filesystem::path(binary ? binary : ".") / "tools" / "kelvara-records";
        ASSERT_TRUE(std::filesystem::exists(program)) << program << " is built with the tools (target kelvara-records)";
        sandbox.UseCatalogue({ 1, 2, 3 });
    }

    Outcome Run(std::vector<std::string> arguments, bool withDataDirectory = true)
    {
        if (withDataDirectory) {
            arguments.push_back("--data-dir");
            arguments.push_back(sandbox.DataDirectory().string());
        }
        auto outFile = sandbox.ContentDirectory() / "stdout";
        auto errFile = sandbox.ContentDirectory() / "stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string path = program.string();
        std::vector<char*> argv { path.data() };
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        Outcome outcome;
        if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        outcome.out = Slurp(outFile);
        outcome.err = Slurp(errFile);
        return outcome;
    }

    // Records as the application leaves them: a profile, three level records (two saved) and
    // results taken on three days, added out of date order.
    void MakeRecords()
    {
        Engine::DateTime::SetNowOverride(*Engine::DateTime::FromParts(2024, 3, 7, 9, 5));
        SaveUserController::UpdateUserName("Алиса");
        SaveUserController::AddTrainingTime(90.5f);
        SaveUserController::SetCountDown(Core::CountDown::WalkBreath);
        auto& list = *SaveTrainingController::List;
        list[0].isReached = true;
        SaveTrainingController::Save(list[0]);
        list[1].isOpen = true;
        SaveTrainingController::Save(list[1]);
        for (auto [day, name, value] : { std::tuple { 9, "Хорошо", 41.5f }, { 8, "say \"hi\", then =1+1", 0.1f }, { 10, "=cmd", 3.0f } }) {
            Engine::DateTime::SetNowOverride(*Engine::DateTime::FromParts(2024, 3, day, 8));
            SaveDiagramController::Add(name, value);
        }
        StoreSandbox::FinishWrites();
        Engine::DateTime::SetNowOverride(std::nullopt);
    }

    std::filesystem::path program;
    StoreSandbox sandbox;
};

TEST_F(RecordsToolTest, DumpShowsEveryRecordWithItsStoredMembersAndChangesNothing)
{
    MakeRecords();
    StoreSandbox::WriteBytes(sandbox.Folder("Diagram") / "broken.data", { 0, 1, 0, 0, 0 });
    auto profileBytes = SaveUserController::Model->Encode();
    ASSERT_TRUE(profileBytes);
    StoreSandbox::WriteBytes(sandbox.Folder("Trainings") / "9.data", *profileBytes);
    auto before = StoreSandbox::FileNames(sandbox.Folder("Diagram"));

    auto outcome = Run({ "dump" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    auto dump = nlohmann::json::parse(outcome.out);
    auto ordered = nlohmann::ordered_json::parse(outcome.out);
    std::vector<std::string> keys;
    for (auto& [key, value] : ordered.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "Trainings", "User", "Diagram", "unreadable", "setAside" }));

    ASSERT_EQ(dump["Trainings"].size(), 2u);
    EXPECT_EQ(dump["Trainings"][0], nlohmann::json::parse(R"({"level": 1, "isOpen": true, "isSelected": true,
        "isReached": true, "fileName": "1", "file": "Save/Trainings/1.data"})"));
    ASSERT_EQ(dump["User"].size(), 1u);
    const auto& profile = dump["User"][0];
    EXPECT_EQ(profile["name"], "Алиса");
    EXPECT_EQ(profile["amountTrainingTime"], 90.5);
    EXPECT_EQ(profile["countDown"], 2);
    EXPECT_EQ(profile["trainingDay"], 1);
    EXPECT_EQ(profile["file"], "Save/User/" + SaveUserController::Model->fileName + ".data");
    ASSERT_EQ(dump["Diagram"].size(), 3u);
    bool sawShortFloat = false;
    for (auto& entry : dump["Diagram"])
        sawShortFloat |= entry["value"] == 0.1;
    EXPECT_TRUE(sawShortFloat) << "0.1f is dumped as 0.1";

    ASSERT_EQ(dump["unreadable"].size(), 2u);
    EXPECT_EQ(dump["unreadable"][0]["file"], "Save/Trainings/9.data");
    EXPECT_EQ(dump["unreadable"][1]["file"], "Save/Diagram/broken.data");
    EXPECT_FALSE(dump["unreadable"][0]["error"].get<std::string>().empty());
    EXPECT_EQ(StoreSandbox::FileNames(sandbox.Folder("Diagram")), before);
}

TEST_F(RecordsToolTest, ANewProfileDumpsItsAbsentNameAsNull)
{
    (void)*SaveUserController::Model;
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
    MakeRecords();
    auto clean = Run({ "check" });
    EXPECT_EQ(clean.status, 0) << clean.out;
    EXPECT_NE(clean.out.find("6 record files, 0 unreadable"), std::string::npos) << clean.out;

    StoreSandbox::WriteBytes(sandbox.Folder("Trainings") / "2.data", { 0 });
    auto damaged = Run({ "check" });
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.out.find("unreadable: Save/Trainings/2.data: "), std::string::npos) << damaged.out;

    // What the application set aside is shown, but no longer fails the check.
    sandbox.Restart();
    (void)*SaveTrainingController::List;
    auto setAside = Run({ "check" });
    EXPECT_EQ(setAside.status, 0) << setAside.out;
    EXPECT_NE(setAside.out.find("set aside earlier: Save/Trainings/2.data.unreadable"), std::string::npos) << setAside.out;
}

TEST_F(RecordsToolTest, CsvExportListsLevelsThenResultsByDate)
{
    MakeRecords();
    auto outcome = Run({ "export", "--format", "csv" });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> lines;
    std::istringstream in(outcome.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u) << outcome.out;
    EXPECT_EQ(lines[0], "kind,file,level,isOpen,isSelected,isReached,date,dateText,value,name");
    EXPECT_EQ(lines[1], "level,Save/Trainings/1.data,1,true,true,true,,,,");
    EXPECT_EQ(lines[2], "level,Save/Trainings/2.data,2,true,false,false,,,,");
    auto ticks = [](int day) { return std::to_string(*Engine::DateTime::FromParts(2024, 3, day, 8)); };
    auto& results = SaveDiagramController::List;
    auto file = [&](std::size_t i) { return "Save/Diagram/" + results[i].fileName + ".data"; };
    EXPECT_EQ(lines[3], "result," + file(1) + ",,,,," + ticks(8) + ",2024-03-08 08:00:00,0.1,\"say \"\"hi\"\", then =1+1\"");
    EXPECT_EQ(lines[4], "result," + file(0) + ",,,,," + ticks(9) + ",2024-03-09 08:00:00,41.5,Хорошо");
    // Text a spreadsheet would run as a formula is defused.
    EXPECT_EQ(lines[5], "result," + file(2) + ",,,,," + ticks(10) + ",2024-03-10 08:00:00,3,'=cmd");
}

TEST_F(RecordsToolTest, JsonExportGoesToTheOutputFile)
{
    MakeRecords();
    auto target = sandbox.ContentDirectory() / "backup.json";
    auto outcome = Run({ "export", "--format", "json", "--out", target.string() });
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.empty());
    auto backup = nlohmann::json::parse(Slurp(target));
    ASSERT_EQ(backup["profiles"].size(), 1u);
    EXPECT_EQ(backup["profiles"][0]["installDayText"], nullptr);
    EXPECT_EQ(backup["levels"].size(), 2u);
    ASSERT_EQ(backup["results"].size(), 3u);
    EXPECT_EQ(backup["results"][0]["dateText"], "2024-03-08 08:00:00");
    EXPECT_EQ(backup["results"][2]["name"], "=cmd");
    EXPECT_TRUE(backup["unreadable"].empty());
}

TEST_F(RecordsToolTest, WrongUseExitsTwoWithTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {
        {},
        { "frobnicate" },
        { "export" },
        { "export", "--format", "xml" },
        { "dump", "--format", "csv" },
        { "dump", "--data-dir" },
    };
    for (const auto& arguments : cases) {
        auto outcome = Run(arguments, false);
        EXPECT_EQ(outcome.status, 2) << testing::PrintToString(arguments);
        EXPECT_NE(outcome.err.find("usage: kelvara-records"), std::string::npos) << testing::PrintToString(arguments);
    }
    auto missing = Run({ "dump", "--data-dir", (sandbox.DataDirectory() / "nowhere").string() }, false);
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("is not a directory"), std::string::npos) << missing.err;
    EXPECT_EQ(Run({ "--help" }, false).status, 0);
}

TEST_F(RecordsToolTest, AddResultWritesOneHistoryEntryTheApplicationReads)
{
    auto added = Run({ "add-result", "12.5", "--name", "Хорошо", "--date", "2026-03-01 09:30" });
    ASSERT_EQ(added.status, 0) << added.err;
    auto refused = Run({ "add-result", "many" });
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("'many' is not a number of seconds"), std::string::npos) << refused.err;
    ASSERT_EQ(SaveDiagramController::List->size(), 1u);
    auto& entry = SaveDiagramController::List->front();
    EXPECT_EQ(entry.value, 12.5f);
    EXPECT_EQ(entry.name, "Хорошо");
    EXPECT_EQ(entry.date, *Engine::DateTime::FromParts(2026, 3, 1, 9, 30));
}

}
}
