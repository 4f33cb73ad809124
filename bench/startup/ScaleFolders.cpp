/*
 * Builds a throwaway folder tree that makes the application start with a lot of data. The
 * constructor makes the root first, since the other paths derive from it, then saves results
 * through SaveController and writes generated levels as JSON over a copy of the content. Saving
 * results points the process-wide data directory at this tree and resets SaveController
 * afterwards. The destructor removes the whole tree.
 */
#include "bench/startup/ScaleFolders.h"

#include "app/store/Diagram.h"
#include "app/store/SaveController.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/services/Device.h"
#include "engine/services/Guid.h"
#include "engine/services/ThreadPool.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace Bench {

namespace {

using Controller::Save::Diagram;
using Controller::Save::SaveController;
using nlohmann::ordered_json;

// Pads to four digits, so level 7 becomes "Level0007" and names sort in level order up to 9999;
// larger numbers simply get longer.
std::string Numbered(std::string_view name, int number)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04d", number);
    return std::string(name) + digits;
}

void WriteJson(const std::filesystem::path& file, const ordered_json& value)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << value.dump(2) << '\n';
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

}

ScaleFolders::ScaleFolders(int resultFiles, int levelFiles)
{
    // mkdtemp replaces the six X characters in place, so the string holds the real folder name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-startup-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    root = pattern;
    WriteResults(resultFiles);
    WriteLevels(levelFiles);
}

ScaleFolders::~ScaleFolders()
{
    // The overload taking an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}

void ScaleFolders::WriteResults(int count)
{
    Engine::Log::SetEchoToStderr(false);
    Engine::Device::SetDataDirectory(DataDirectory());
    // The records need no level catalogue; none is loaded from the working directory.
    SaveController::AllTrainings.Set({});
    // Room is reserved and the vector outlives the wait below, so no entry moves or goes while
    // saves are pending.
    std::vector<Diagram> entries;
    entries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // In ticks of 100 ns the step is three hours, so 10,000 results span 30,000 hours, about
        // three and a half years.
        Diagram& entry = entries.emplace_back(Engine::Guid::NewGuid());
        // A result every few hours from January 2024 on, as a long history would have them.
        entry.date = 638396640000000000 + std::int64_t(i) * 3 * 36'000'000'000;
        // Values run from 20 at i = 0 to 79.75 at i = 59 and then repeat, as 60 is a multiple of
        // 4.
        entry.value = 20.0f + float(i % 60) + 0.25f * float(i % 4);
        entry.name = i % 2 ? "Good" : "Хорошая пауза";
        SaveController::SaveFile(entry, SaveController::Diagram);
    }
    // SaveFile queues its writes, so the pool has to be idle before the controller is reset and
    // the files are counted on.
    Engine::ThreadPool::Shared().WaitIdle();
    Engine::MainThread::Drain();
    SaveController::ResetForTests();
}

void ScaleFolders::WriteLevels(int count)
{
    auto content = ContentDirectory();
    std::filesystem::copy(KELVARA_CONTENT_SOURCE, content, std::filesystem::copy_options::recursive);
    // The copied levels go only after the full copy, which leaves the study articles in place for
    // the lookup below.
    auto levels = LevelFolder();
    std::filesystem::remove_all(levels);
    std::filesystem::create_directories(levels / "Settings");
    for (int level = 1; level <= count; ++level) {
        std::string settings = "Trainings/Settings/";
        // The remainders have different periods, so neighbouring levels differ: level 10 gets
        // breath 5, exhale 14, holdIn 5, holdOut 2 and repetition 5. References to other assets
        // leave out the ".json" that the files carry.
        ordered_json data = {
            { "type", "TrainingData" },
            { "breath", 4 + level % 9 },
            { "exhale", 4 + level % 11 },
            { "holdIn", 2 + level % 7 },
            { "holdOut", 2 + level % 5 },
            { "repetition", 3 + level % 8 },
            { "controlPause", settings + Numbered("ControlPause", level) },
            { "walkBreathData", settings + Numbered("WalkBreath", level) },
            { "mouseBreathData", settings + Numbered("MouseBreath", level) },
            { "pushUpBreathData", settings + Numbered("PushUpBreath", level) },
        };
        // The articles that exist go to the first levels, as in the shipped ladder.
        std::string study = "study/Study" + std::string(level < 10 ? "0" : "") + std::to_string(level);
        // Level 7 looks for study/Study07.json; a level without an article gets no studyData key.
        if (std::filesystem::exists(content / (study + ".json")))
            data["studyData"] = study;
        data["level"] = level;
        data["experienceNeed"] = 30 + 5 * level;
        // Level 1 has no predecessor and so starts the chain.
        if (level > 1)
            data["previous"] = Numbered("Trainings/Level", level - 1);
        // Integer division raises the rewards in steps: level 1 gives 2, 3 and 5, level 10 gives
        // 3, 4 and 7.
        data["rewards"] = ordered_json::array({
            { { "value", 2 + level / 10 }, { "state", "Easy" } },
            { { "value", 3 + level / 8 }, { "state", "Normal" } },
            { { "value", 5 + level / 5 }, { "state", "Hard" } },
        });
        WriteJson(levels / (Numbered("Level", level) + ".json"), data);

        auto folder = levels / "Settings";
        const char* grades[] = { "Sick", "Avarage", "Trained", "Good", "VeryGood", "Astronaut" };
        WriteJson(folder / (Numbered("ControlPause", level) + ".json"),
            { { "type", "ControlPause" }, { "time", 20 + level % 90 }, { "state", grades[level % 6] } });
        WriteJson(folder / (Numbered("MouseBreath", level) + ".json"), { { "type", "MouseBreathData" }, { "time", 30 + level % 60 } });
        // The names must match the walkBreathData and pushUpBreathData references above, or a
        // level would point to a file that does not exist.
        for (const char* kind : { "WalkBreath", "PushUpBreath" }) {
            WriteJson(folder / (Numbered(kind, level) + ".json"),
                { { "type", std::string(kind) + "Data" }, { "breath", 4 + level % 5 }, { "exhale", 4 + level % 6 }, { "holdIn", 2 }, { "holdOut", 2 } });
        }
    }
}

}
