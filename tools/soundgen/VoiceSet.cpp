/*
 * Turns a folder of recorded clips into cues that can stand beside the synthesised ones. Build
 * lists and sorts the files, then takes each through reading, Trim, one gain factor and an edge
 * fade. The loudness to aim for comes from TargetLoudness, worked out once per Build because it
 * measures every synthesised cue.
 */
#include "tools/soundgen/VoiceSet.h"

#include "tools/soundgen/WavFile.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace SoundGen {

namespace {

// Speech peaks far above its body: the peak stays under this however loud the body must be.
constexpr float PEAK_LIMIT = 0.95f;
// In seconds. TAIL is also the length of the fade-out in Build, so that ramp falls on the margin
// kept after the last loud sample.
constexpr float LEAD = 0.01f, TAIL = 0.04f;

}

Signal VoiceSet::Trim(const Signal& recording)
{
    float peak = 0.0f;
    for (float sample : recording)
        peak = std::max(peak, std::fabs(sample));
    if (peak <= 0.0f)
        return {};
    // The peak sample itself passes this test, so both searches below find something and the index
    // arithmetic cannot wrap.
    auto loud = [&](float sample) { return std::fabs(sample) > VOICE_THRESHOLD * peak; };
    auto first = std::size_t(std::find_if(recording.begin(), recording.end(), loud) - recording.begin());
    // With 1000 samples and the last loud one at index 899, the reverse search stops after 100
    // steps: 1000 - 1 - 100 = 899.
    auto last = recording.size() - 1 - std::size_t(std::find_if(recording.rbegin(), recording.rend(), loud) - recording.rbegin());
    auto lead = std::size_t(LEAD * CueSets::SAMPLE_RATE), tail = std::size_t(TAIL * CueSets::SAMPLE_RATE);
    // Compared before subtracting, because the indices are unsigned.
    auto from = first > lead ? first - lead : 0;
    auto to = std::min(recording.size(), last + 1 + tail);
    return Signal(recording.begin() + std::ptrdiff_t(from), recording.begin() + std::ptrdiff_t(to));
}

float VoiceSet::TargetLoudness()
{
    float sum = 0.0f;
    auto sets = CueSets::All();
    for (auto& cue : sets)
        sum += Synth::Loudness(cue.samples, CueSets::SAMPLE_RATE);
    return sets.empty() ? 0.0f : sum / float(sets.size());
}

Engine::Result<std::vector<Cue>> VoiceSet::Build(const std::filesystem::path& recordings)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(recordings, error); !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".wav")
            files.push_back(it->path());
    }
    // A failed step also ends the loop, so only this test tells it from a finished walk.
    if (error)
        return Engine::MakeError("cannot read " + recordings.string() + ": " + error.message());
    if (files.empty())
        return Engine::MakeError(recordings.string() + " holds no recording");
    // The folder's order depends on the file system; the clips' must not.
    std::sort(files.begin(), files.end());

    Synth synth(CueSets::SAMPLE_RATE);
    float target = TargetLoudness();
    std::vector<Cue> cues;
    for (auto& file : files) {
        auto recording = KELVARA_TRY(WavFile::Read(file));
        // Must come before Trim, which turns seconds into samples at the fixed rate.
        if (recording.sampleRate != CueSets::SAMPLE_RATE)
            return Engine::MakeError(file.string() + ": " + std::to_string(recording.sampleRate) + " Hz, not " + std::to_string(CueSets::SAMPLE_RATE));
        auto voice = Trim(recording.samples);
        if (voice.empty())
            return Engine::MakeError(file.string() + ": the recording is silent");
        float loudness = Synth::Loudness(voice, CueSets::SAMPLE_RATE);
        float peak = 0.0f;
        for (float sample : voice)
            peak = std::max(peak, std::fabs(sample));
        // The smaller factor wins. With target 0.1, loudness 0.05 and peak 0.6, loudness asks for
        // 2 but the peak allows 1.58, so the clip stays quieter than the target.
        float scale = std::min(target / loudness, PEAK_LIMIT / peak);
        for (float& sample : voice)
            sample *= scale;
        synth.FadeEdges(voice, 0.005f, TAIL);
        auto relative = std::filesystem::relative(file, recordings).generic_string();
        cues.push_back({ "voice/" + relative, std::move(voice) });
    }
    return cues;
}

}
