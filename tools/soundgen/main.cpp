// kelvara-soundgen: writes the phase cue sets and their previews as 16-bit mono WAV files.

#include "tools/soundgen/CueSets.h"
#include "tools/soundgen/WavFile.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists. Inside the branch, argc
    // == 2 can only mean that help was asked for, which prints to stdout and returns 0; a wrong
    // count goes to stderr and returns 2.
    if (argc != 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fprintf(argc == 2 ? stdout : stderr,
            "usage: kelvara-soundgen FOLDER\n"
            "Writes the cue sets (chimes/, wood/: breath, holdIn, exhale, holdOut, preview) into FOLDER,\n"
            "normally content/sounds. The output is the same on every run.\n");
        return argc == 2 ? 0 : 2;
    }
    std::filesystem::path folder = argv[1];
    for (auto& cue : SoundGen::CueSets::All()) {
        auto file = folder / cue.file;
        // The first failure ends the run, leaving the files already written in place.
        if (auto written = SoundGen::WavFile::Write(file, cue.samples, SoundGen::CueSets::SAMPLE_RATE); !written) {
            std::fprintf(stderr, "kelvara-soundgen: %s\n", written.GetError().message.c_str());
            return 1;
        }
        std::printf("%s (%zu samples)\n", file.string().c_str(), cue.samples.size());
    }
    return 0;
}
