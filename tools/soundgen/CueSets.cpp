/*
 * Mixes Synth voices into silent buffers of fixed length and passes each buffer through Finish,
 * which sets its level and edges. Chimes and Wood each build their clips with one Synth at
 * SAMPLE_RATE, and All joins the two lists, chimes first. The length given to Silence decides how
 * long a clip is, so a voice that would ring longer is cut there and the closing fade hides the
 * cut.
 */
#include "tools/soundgen/CueSets.h"

namespace SoundGen {

namespace {

constexpr float PEAK = 0.5f;

// Pitches in Hz.
constexpr float E4 = 329.63f;
constexpr float G4 = 392.00f;
constexpr float C5 = 523.25f;
constexpr float D5 = 587.33f;
constexpr float E5 = 659.26f;
constexpr float G5 = 783.99f;

Cue Finish(std::string file, Signal samples, const Synth& synth, float fadeIn, float fadeOut)
{
    // Levelling comes before fading. The gains in the recipes therefore only balance voices within
    // one clip, and the fades can only lower samples from PEAK.
    Synth::Normalize(samples, PEAK);
    synth.FadeEdges(samples, fadeIn, fadeOut);
    return { std::move(file), std::move(samples) };
}

}

std::vector<Cue> CueSets::Chimes()
{
    Synth synth(SAMPLE_RATE);
    auto glide = [&](float from, float to) {
        auto signal = synth.Silence(0.9f);
        synth.AddGlide(signal, 0.0f, 0.9f, from, to, 1.0f);
        return signal;
    };
    auto chime = [&](float frequency, float decay) {
        auto signal = synth.Silence(0.7f);
        synth.AddChime(signal, 0.0f, frequency, decay, 1.0f);
        return signal;
    };
    auto preview = synth.Silence(1.1f);
    synth.AddChime(preview, 0.00f, C5, 0.30f, 1.0f);
    synth.AddChime(preview, 0.15f, E5, 0.30f, 0.9f);
    synth.AddChime(preview, 0.30f, G5, 0.35f, 0.8f);

    return {
        Finish("chimes/breath.wav", glide(G4, D5), synth, 0.005f, 0.05f),
        Finish("chimes/holdIn.wav", chime(E5, 0.22f), synth, 0.002f, 0.08f),
        Finish("chimes/exhale.wav", glide(D5, G4), synth, 0.005f, 0.05f),
        Finish("chimes/holdOut.wav", chime(E4, 0.28f), synth, 0.002f, 0.08f),
        Finish("chimes/preview.wav", std::move(preview), synth, 0.002f, 0.1f),
    };
}

std::vector<Cue> CueSets::Wood()
{
    Synth synth(SAMPLE_RATE);
    constexpr float LOW = 450.0f, MIDDLE = 600.0f, HIGH = 900.0f;
    auto pair = [&](float first, float second, std::uint32_t seed) {
        auto signal = synth.Silence(0.42f);
        synth.AddKnock(signal, 0.0f, first, 1.0f, seed);
        // Starting at 0.17 s leaves this knock 0.25 s, the length of a single knock's clip. Its
        // own seed gives it a different tick from the first.
        synth.AddKnock(signal, 0.17f, second, 1.0f, seed + 1);
        return signal;
    };
    auto single = [&](float frequency, std::uint32_t seed) {
        auto signal = synth.Silence(0.25f);
        synth.AddKnock(signal, 0.0f, frequency, 1.0f, seed);
        return signal;
    };
    auto preview = synth.Silence(0.52f);
    synth.AddKnock(preview, 0.00f, MIDDLE, 1.0f, 51);
    synth.AddKnock(preview, 0.12f, 750.0f, 0.9f, 52);
    synth.AddKnock(preview, 0.24f, HIGH, 0.8f, 53);

    return {
        Finish("wood/breath.wav", pair(MIDDLE, HIGH, 11), synth, 0.001f, 0.03f),
        Finish("wood/holdIn.wav", single(HIGH, 21), synth, 0.001f, 0.03f),
        Finish("wood/exhale.wav", pair(HIGH, MIDDLE, 31), synth, 0.001f, 0.03f),
        Finish("wood/holdOut.wav", single(LOW, 41), synth, 0.001f, 0.03f),
        Finish("wood/preview.wav", std::move(preview), synth, 0.001f, 0.04f),
    };
}

std::vector<Cue> CueSets::All()
{
    auto all = Chimes();
    // The loop keeps the temporary list alive until it ends, so its clips can be moved out instead
    // of copied.
    for (auto& cue : Wood())
        all.push_back(std::move(cue));
    return all;
}

}
