// libFuzzer target for the WAV reader of kelvara-soundgen, which reads the speech synthesiser's
// recordings. Besides not crashing, it checks that what it accepts encodes and decodes back to
// the same samples.

#include "tools/soundgen/WavFile.h"

#include <cstdio>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto decoded = SoundGen::WavFile::Decode(std::span<const std::uint8_t>(data, size));
    if (!decoded)
        return 0;
    auto again = SoundGen::WavFile::Decode(SoundGen::WavFile::Encode(decoded->samples, decoded->sampleRate));
    if (!again || again->sampleRate != decoded->sampleRate || again->samples.size() != decoded->samples.size()) {
        std::fprintf(stderr, "wav decode fuzz: an accepted file does not read back once written\n");
        std::abort();
    }
    for (std::size_t i = 0; i < decoded->samples.size(); ++i) {
        // -1 (-32768) is written as the nearest step the encoder makes, -32767.
        if (std::abs(again->samples[i] - decoded->samples[i]) > 1.5f / 32768) {
            std::fprintf(stderr, "wav decode fuzz: sample %zu reads back as %f, not %f\n", i, double(again->samples[i]), double(decoded->samples[i]));
            std::abort();
        }
    }
    return 0;
}
