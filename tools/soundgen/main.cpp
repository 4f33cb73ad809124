// kelvara-soundgen: writes the phase cue sets and their previews as 16-bit mono WAV files.

#include "engine/cli/Parser.h"
#include "tools/soundgen/CueSets.h"
#include "tools/soundgen/VoiceSet.h"
#include "tools/soundgen/WavFile.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Returns 0 on success or help, 2 for a wrong command line and 1 when building or writing cues
// fails. All cues are built in memory before the first write, so a bad recording stops the run
// with FOLDER untouched.
int main(int argc, char** argv)
{
    std::optional<std::string> recordings;
    bool help = false;
    std::vector<std::string> folders;
    Cli::Parser parser("kelvara-soundgen", "kelvara-soundgen [--voice RECORDINGS] FOLDER");
    parser.Description("Writes the cue sets (chimes/, wood/: breath, holdIn, exhale, holdOut, preview) into FOLDER,\n"
                       "normally content/sounds. The output is the same on every run.")
        .Value("--voice", "RECORDINGS", recordings,
            "writes the spoken set instead: voice/<language>/<clip>.wav from the speech\n"
            "synthesiser's recordings RECORDINGS/<language>/<clip>.wav")
        .Flag("-h,--help", help, "shows this help")
        .Positionals(folders);
    if (auto parsed = parser.Parse(std::vector<std::string>(argv + 1, argv + argc)); !parsed) {
        std::fputs(parser.ErrorLine(parsed.GetError().message).c_str(), stderr);
        return 2;
    }
    // Tested before the folder count, so that help can be asked for without naming a FOLDER.
    if (help) {
        std::fputs(parser.Help().c_str(), stdout);
        return 0;
    }
    if (folders.size() != 1) {
        std::fputs(parser.ErrorLine("one FOLDER is needed").c_str(), stderr);
        return 2;
    }
    std::filesystem::path folder = folders[0];
    std::vector<SoundGen::Cue> cues;
    // The option selects one set or the other; a run with recordings does not write the
    // synthesised files.
    if (recordings) {
        auto voice = SoundGen::VoiceSet::Build(*recordings);
        if (!voice) {
            std::fprintf(stderr, "kelvara-soundgen: %s\n", voice.GetError().message.c_str());
            return 1;
        }
        cues = std::move(*voice);
    } else {
        cues = SoundGen::CueSets::All();
    }
    for (auto& cue : cues) {
        // The cue carries its own subfolder: content/sounds and voice/en/breath.wav give
        // content/sounds/voice/en/breath.wav.
        auto file = folder / cue.file;
        // The first failure ends the run, and files written before it stay. A repeated run leaves
        // those alone if their bytes still match.
        if (auto written = SoundGen::WavFile::Write(file, cue.samples, SoundGen::CueSets::SAMPLE_RATE); !written) {
            std::fprintf(stderr, "kelvara-soundgen: %s\n", written.GetError().message.c_str());
            return 1;
        }
        // Printed for unchanged files too, as Write reports success for both. Loudness is measured
        // on the float samples, before rounding to 16 bits.
        std::printf("%s (%zu samples, %.3f s, loudness %.4f)\n", file.string().c_str(), cue.samples.size(),
            double(cue.samples.size()) / SoundGen::CueSets::SAMPLE_RATE, double(SoundGen::Synth::Loudness(cue.samples, SoundGen::CueSets::SAMPLE_RATE)));
    }
    return 0;
}
