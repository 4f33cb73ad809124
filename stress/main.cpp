// kelvara-stress: crash safety under SIGKILL, the target of `make stress`. Kills the record
// store's save loop at random moments, the level list while it changes levels, the writer of the
// own patterns, and the players server while clients write, checks after every kill that nothing written and reported is lost
// and that exactly one level is selected, and prints the figures. Exit code 1 when
// a check failed, 2 on wrong use.
#include "engine/cli/Parser.h"
#include "stress/LevelChangeStress.h"
#include "stress/PatternsStress.h"
#include "stress/SaveStress.h"
#include "stress/ServerStress.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The texts of the options, turned into numbers after the parse.
struct Texts {
    // Left empty when the option is not given, so that the default of the matching Options struct,
    // or the seed from the clock, stays in force.
    std::optional<std::string> kills, levelKills, patternKills, serverKills, seed;
    std::string work;
    bool help = false;
};

// Ties each option to a field of `texts`, which Parse fills later, so `texts` has to outlive the
// parser's work.
void Describe(Cli::Parser& parser, Texts& texts)
{
    // The defaults in these texts are plain words. The 1000 and the 20 repeat the `kills` of
    // SaveStress::Options and ServerStress::Options, and "four clients" repeats `clients`, so they
    // have to be changed together.
    parser.Value("--kills", "N", texts.kills, "kills of the save loop (default 1000)")
        .Value("--level-kills", "N", texts.levelKills, "kills of the level list while it changes levels (default 500)")
        .Value("--pattern-kills", "N", texts.patternKills, "kills of the own patterns' writer (default 300)")
        .Value("--server-kills", "N", texts.serverKills, "kills of the players server while four clients write (default 20)")
        .Value("--seed", "N", texts.seed, "seed of the random kill moments (default: from the clock)")
        .Value("--work", "DIR", texts.work,
            "folder for the data directories and logs (default: a new temporary folder,\nremoved afterwards when every check passed)")
        .Flag("-h,--help", texts.help, "this text");
}

// A count or a seed: digits only.
std::optional<unsigned long> Number(const std::string& text)
{
    char* end = nullptr;
    unsigned long number = std::strtoul(text.c_str(), &end, 10);
    // strtoul by itself accepts leading blanks and a sign, and turns "-1" into a huge number, so
    // every character is checked as well. " 5", "+5" and "5x" all give nothing.
    if (text.empty() || *end != '\0' || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return number;
}

std::string Seconds(std::chrono::milliseconds time)
{
    char text[32];
    // Rounded to tenths: 12340 milliseconds become "12.3 s".
    std::snprintf(text, sizeof text, "%.1f s", double(time.count()) / 1000.0);
    return text;
}

void PrintFailures(const std::vector<std::string>& failures)
{
    // One broken rule can fail after every kill, so the list is cut: of 23 failures 20 are
    // printed, followed by "... and 3 more".
    for (std::size_t i = 0; i < failures.size() && i < 20; ++i)
        std::cout << "  FAILED " << failures[i] << "\n";
    if (failures.size() > 20)
        std::cout << "  ... and " << failures.size() - 20 << " more\n";
}

}

int main(int argc, char** argv)
{
    Stress::SaveStress::Options save;
    // The programs to kill are fixed by macros at build time; no option changes them.
    save.saveLoop = KELVARA_SAVE_LOOP_EXE;
    save.recordsTool = KELVARA_RECORDS_EXE;
    Stress::LevelChangeStress::Options levels;
    levels.loop = KELVARA_LEVEL_CHANGE_LOOP_EXE;
    Stress::PatternsStress::Options patterns;
    patterns.loop = KELVARA_PATTERNS_LOOP_EXE;
    Stress::ServerStress::Options server;
    server.server = KELVARA_PLAYERS_SERVER_EXE;
    // Keeps the low 32 bits of the clock. The value is printed below, so a run can be given the
    // same random draws again with --seed.
    std::uint32_t seed = std::uint32_t(std::chrono::system_clock::now().time_since_epoch().count());
    std::filesystem::path work;

    Texts texts;
    Cli::Parser parser("kelvara-stress", "kelvara-stress [--kills N] [--level-kills N] [--pattern-kills N] [--server-kills N] [--seed N] [--work DIR]");
    Describe(parser, texts);
    if (auto parsed = parser.Parse(std::vector<std::string>(argv + 1, argv + argc)); !parsed) {
        std::cerr << parser.ErrorLine(parsed.GetError().message);
        return 2;
    }
    // Answered before the numbers are looked at, so --help works even next to a count that is not
    // a number.
    if (texts.help) {
        std::cout << parser.Help();
        return 0;
    }
    // Pairs each option's name with its text, so that one loop can check them all and name the
    // wrong one. Nothing has been created on disk yet when a wrong number ends the program.
    std::pair<const char*, std::optional<std::string>*> counts[] = {
        { "--kills", &texts.kills },
        { "--level-kills", &texts.levelKills },
        { "--pattern-kills", &texts.patternKills },
        { "--server-kills", &texts.serverKills },
        { "--seed", &texts.seed },
    };
    for (auto& [option, text] : counts) {
        if (*text && !Number(**text)) {
            std::cerr << parser.ErrorLine(std::string(option) + " needs a number");
            return 2;
        }
    }
    // The loop above has let through only texts that Number accepts, so its result is used from
    // here on without another test.
    if (texts.kills)
        save.kills = int(*Number(*texts.kills));
    if (texts.levelKills)
        levels.kills = int(*Number(*texts.levelKills));
    if (texts.patternKills)
        patterns.kills = int(*Number(*texts.patternKills));
    if (texts.serverKills)
        server.kills = int(*Number(*texts.serverKills));
    if (texts.seed)
        seed = std::uint32_t(*Number(*texts.seed));
    work = texts.work;
    // Remembers who chose the folder, since one given with --work is never removed.
    bool temporary = work.empty();
    if (temporary) {
        std::string pattern = (std::filesystem::temp_directory_path() / "kelvara-stress-XXXXXX").string();
        // mkdtemp replaces the six X in place and needs a writable buffer; afterwards `pattern`
        // holds the name of the folder it made.
        if (!mkdtemp(pattern.data())) {
            std::cerr << "kelvara-stress: cannot make a temporary folder: " << std::strerror(errno) << "\n";
            return 1;
        }
        work = pattern;
    }
    // Each run gets a subfolder of its own, so that files of the same name cannot meet and a
    // failure's data can be looked at by itself.
    save.workFolder = work / "save";
    levels.workFolder = work / "levels";
    patterns.workFolder = work / "patterns";
    server.workFolder = work / "server";
    std::filesystem::create_directories(save.workFolder);
    std::filesystem::create_directories(levels.workFolder);
    std::filesystem::create_directories(patterns.workFolder);
    std::filesystem::create_directories(server.workFolder);
    save.seed = seed;
    levels.seed = seed;
    patterns.seed = seed;
    server.seed = seed;

    // std::endl flushes, so the seed and the folder are on screen before the long runs begin, even
    // if the program is stopped later.
    std::cout << "kelvara-stress: seed " << seed << ", work folder " << work.string() << std::endl;
    // The four runs follow one another, and a failure in one does not skip the next; the exit code
    // is decided after the last.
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
    auto stored = Stress::PatternsStress::Run(patterns);
    std::cout << "own patterns: " << stored.kills << " kills, " << stored.stepsReported << " steps reported, " << stored.filesChecked
              << " files checked, " << stored.temporariesLeft << " temporary files left by kills, " << stored.failures.size()
              << " failures, " << Seconds(stored.time) << std::endl;
    PrintFailures(stored.failures);
    auto served = Stress::ServerStress::Run(server);
    std::cout << "players server: " << served.kills << " kills, " << server.clients << " clients, " << served.writesSent
              << " writes sent, " << served.writesAcknowledged << " acknowledged, " << served.writesVerified
              << " verified after restarts, " << served.writesRefused << " refused, " << served.failures.size() << " failures, "
              << Seconds(served.time) << std::endl;
    PrintFailures(served.failures);

    // Equal counts are required besides empty lists: 1000 writes acknowledged and 998 verified is
    // a failed run even if no check left a message.
    bool passed = saved.failures.empty() && changed.failures.empty() && stored.failures.empty() && served.failures.empty()
        && served.writesVerified == served.writesAcknowledged;
    // Printed only when the server run reported nothing itself; otherwise its own failures already
    // explain the gap, since a failed key adds nothing to the verified count.
    if (served.failures.empty() && served.writesVerified != served.writesAcknowledged)
        std::cout << "  FAILED " << served.writesAcknowledged - served.writesVerified << " acknowledged writes were not verified\n";
    if (passed && temporary)
        std::filesystem::remove_all(work);
    else if (!passed)
        std::cout << "kelvara-stress: the data directories and logs are kept in " << work.string() << "\n";
    // The sum of the times the four runs measured themselves, without the work between them.
    std::cout << (passed ? "kelvara-stress: passed in " : "kelvara-stress: FAILED after ") << Seconds(saved.time + changed.time + stored.time + served.time) << std::endl;
    return passed ? 0 : 1;
}
