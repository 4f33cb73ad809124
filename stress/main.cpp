// kelvara-stress: crash safety under SIGKILL, the target of `make stress`. Kills the record
// store's save loop at random moments, the level list while it changes levels, and the players
// server while clients write, checks after every kill that nothing written and reported is lost
// and that exactly one level is selected, and prints the figures. Exit code 1 when
// a check failed, 2 on wrong use.
#include "stress/LevelChangeStress.h"
#include "stress/SaveStress.h"
#include "stress/ServerStress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

constexpr const char* USAGE = R"(Usage: kelvara-stress [--kills N] [--level-kills N] [--server-kills N] [--seed N] [--work DIR]

  --kills N          kills of the save loop (default 1000)
  --level-kills N    kills of the level list while it changes levels (default 500)
  --server-kills N   kills of the players server while four clients write (default 20)
  --seed N           seed of the random kill moments (default: from the clock)
  --work DIR         folder for the data directories and logs (default: a new temporary folder,
                     removed afterwards when every check passed)
)";

std::string Seconds(std::chrono::milliseconds time)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", double(time.count()) / 1000.0);
    return text;
}

void PrintFailures(const std::vector<std::string>& failures)
{
    for (std::size_t i = 0; i < failures.size() && i < 20; ++i)
        std::cout << "  FAILED " << failures[i] << "\n";
    if (failures.size() > 20)
        std::cout << "  ... and " << failures.size() - 20 << " more\n";
}

}

int main(int argc, char** argv)
{
    Stress::SaveStress::Options save;
    save.saveLoop = KELVARA_SAVE_LOOP_EXE;
    save.recordsTool = KELVARA_RECORDS_EXE;
    Stress::LevelChangeStress::Options levels;
    levels.loop = KELVARA_LEVEL_CHANGE_LOOP_EXE;
    Stress::ServerStress::Options server;
    server.server = KELVARA_PLAYERS_SERVER_EXE;
    std::uint32_t seed = std::uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
    std::filesystem::path work;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--help") {
            std::cout << USAGE;
            return 0;
        }
        if (i + 1 >= argc || (option != "--kills" && option != "--level-kills" && option != "--server-kills" && option != "--seed"
                && option != "--work")) {
            std::cerr << "kelvara-stress: unknown option or missing value: " << option << "\n" << USAGE;
            return 2;
        }
        std::string value = argv[++i];
        if (option == "--work") {
            work = value;
            continue;
        }
        char* end = nullptr;
        unsigned long number = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0') {
            std::cerr << "kelvara-stress: " << option << " needs a number\n";
            return 2;
        }
        if (option == "--kills")
            save.kills = int(number);
        else if (option == "--level-kills")
            levels.kills = int(number);
        else if (option == "--server-kills")
            server.kills = int(number);
        else
            seed = std::uint32_t(number);
    }
    bool temporary = work.empty();
    if (temporary) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-stress-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::cerr << "kelvara-stress: cannot make a temporary folder: " << std::strerror(errno) << "\n";
            return 1;
        }
        work = pattern;
    }
    save.workFolder = work / "save";
    levels.workFolder = work / "levels";
    server.workFolder = work / "server";
    std::filesystem::create_directories(save.workFolder);
    std::filesystem::create_directories(levels.workFolder);
    std::filesystem::create_directories(server.workFolder);
    save.seed = seed;
    levels.seed = seed;
    server.seed = seed;

    std::cout << "kelvara-stress: seed " << seed << ", work folder " << work.string() << std::endl;
    auto saved = Stress::SaveStress::Run(save);
    std::cout << "save loop: " << saved.kills << " kills (" << saved.killsAtStart << " before its first report), "
              << saved.filesChecked << " record files checked, " << saved.savesReported << " save reports, "
              << saved.temporariesLeft << " temporary files left by kills, " << saved.failures.size() << " failures, "
              << Seconds(saved.time) << std::endl;
    PrintFailures(saved.failures);
    auto changed = Stress::LevelChangeStress::Run(levels);
    std::cout << "level changes: " << changed.kills << " kills (" << changed.killsDuringChange << " during a change), "
              << changed.changes << " changes begun, " << changed.bothSelected << " left two levels selected on disk (each repaired by the next start), "
              << changed.failures.size() << " failures, " << Seconds(changed.time) << std::endl;
    PrintFailures(changed.failures);
    auto served = Stress::ServerStress::Run(server);
    std::cout << "players server: " << served.kills << " kills, " << server.clients << " clients, " << served.writesSent
              << " writes sent, " << served.writesAcknowledged << " acknowledged, " << served.writesVerified
              << " verified after restarts, " << served.writesRefused << " refused, " << served.failures.size() << " failures, "
              << Seconds(served.time) << std::endl;
    PrintFailures(served.failures);

    bool passed = saved.failures.empty() && changed.failures.empty() && served.failures.empty()
        && served.writesVerified == served.writesAcknowledged;
    if (served.failures.empty() && served.writesVerified != served.writesAcknowledged)
        std::cout << "  FAILED " << served.writesAcknowledged - served.writesVerified << " acknowledged writes were not verified\n";
    if (passed && temporary)
        std::filesystem::remove_all(work);
    else if (!passed)
        std::cout << "kelvara-stress: the data directories and logs are kept in " << work.string() << "\n";
    std::cout << (passed ? "kelvara-stress: passed in " : "kelvara-stress: FAILED after ") << Seconds(saved.time + changed.time + served.time) << std::endl;
    return passed ? 0 : 1;
}
